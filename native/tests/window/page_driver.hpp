#pragma once
// Pieces the probe's driven modes share: finding the host's web view and running scripts in
// the page.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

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

} // namespace plovani::probe
