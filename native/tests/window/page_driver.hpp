#pragma once
// Pieces the probe's driven modes share: finding the host's web view, running scripts in the
// page, and starting and ending a road through it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace plovani::probe {

// Script helpers a driven page starts with: `steps` (what was reached), `until(what, find)`
// (a bounded wait for an element), `all`, `withText` and `type` (sets an input as typing does).
extern const char* const kPageHelpers;

// The web view inside the host's window, or null when there is none yet.
WebKitWebView* find_web_view();

// The text a script evaluated with webkit_web_view_evaluate_javascript answered, or the error.
std::string script_answer(GObject* view, GAsyncResult* result, bool& ok);

// Runs `body` as an async function of the named text arguments.
void run_async(WebKitWebView* view, const char* body,
               std::initializer_list<std::pair<const char*, std::string>> values,
               GAsyncReadyCallback done);

// The text a run_async function answered, or the error text when `ok` comes back false.
std::string async_answer(GObject* view, GAsyncResult* result, bool& ok);

std::string read_text(const std::filesystem::path& path);

// Ends a road once: its report printed on one line after `tag`, then the window closed.
void finish_road(bool& finished, nlohmann::json& report, const char* tag,
                 const std::string& outcome);

using RoadEnd = void (*)(const std::string& outcome);

// Starts a road: `attach` runs once the host has built its window, before the first page event
// is handled; a road still running after `deadline_seconds` is ended by `end`.
void start_road(GSourceFunc attach, guint deadline_seconds, RoadEnd end);

using LoadChanged = void (*)(WebKitWebView* view, WebKitLoadEvent event, gpointer);

// The host's web view with `on_load_changed` on its load events; with `trace`, the page's
// console lines land in the probe's output, for a failing run's trace. When the host opened
// none, `end` ends the road and the answer is null.
WebKitWebView* watch_web_view(LoadChanged on_load_changed, bool trace, RoadEnd end);

// The visible top-level window `is` accepts (the last listed, were there several), or null.
GtkWidget* shown_window(bool (*is)(GtkWidget* window));

bool is_file_chooser(GtkWidget* window);

} // namespace plovani::probe
