/*
 * Shared plumbing for the probe's driven modes. It finds the host's web view among the GTK
 * top-level windows, runs page scripts through WebKit and turns their async results into text, and
 * bounds each road with a start hook and a deadline. A mode calls start_road before the loop runs.
 * Its attach hook then calls watch_web_view, and the load-changed handler drives the page with
 * run_async or evaluate_javascript, reading each result with the matching answer function.
 * finish_road ends the road, guarded by the caller's finished flag, so only one report is printed
 * whether the deadline or the road ends it first.
 */
#include "page_driver.hpp"

#include <gtk/gtk.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "probe_support.hpp"

namespace plovani::probe {

// until polls every 50 ms and throws after 20 s with the current hash route in its message, so a
// page that never shows an element fails with a named step. It does not sit until the probe's
// deadline. steps lists the waits that succeeded, in order.
const char* const kPageHelpers = R"JS(
const steps = [];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const until = async (what, find) => {
  const end = Date.now() + 20000;
  for (;;) {
    const found = find();
    if (found) {
      steps.push(what);
      return found;
    }
    if (Date.now() > end) throw new Error(`no ${what} within 20 s (route ${location.hash})`);
    await sleep(50);
  }
};
const all = (selector) => [...document.querySelectorAll(selector)];
const withText = (selector, text) => all(selector).find((el) => el.textContent.trim() === text);
// React keeps its own copy of an input's value: set it the way typing does.
const type = (input, value) => {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
};
const signIn = async (email, password) => {
  type(await until('email field', () => document.querySelector('form input[type=email]')), email);
  type(await until('password field', () => document.querySelector('form input[type=password]')), password);
  (await until('Sign In button', () => withText('form button[type=submit]', 'Sign In'))).click();
};
)JS";

// Takes the first top-level window whose single child is a web view and stops scanning there.
// Windows that are not GtkBin, or that hold another kind of child, are skipped. Only the list is
// freed; the windows themselves were never referenced.
WebKitWebView* find_web_view() {
    WebKitWebView* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr && found == nullptr; item = item->next) {
        if (!GTK_IS_BIN(item->data)) {
            continue;
        }
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) {
            found = WEBKIT_WEB_VIEW(child);
        }
    }
    g_list_free(windows);
    return found;
}

namespace {
// On a null value it sets ok to false and answers the error's message, or "no answer" when no
// error came back, and frees the error. Otherwise it answers the value's string form and drops the
// value's reference, so callers own neither afterwards.
std::string value_text(JSCValue* value, GError* error, bool& ok) {
    if (value == nullptr) {
        ok = false;
        std::string text = error != nullptr ? error->message : "no answer";
        g_clear_error(&error);
        return text;
    }
    ok = true;
    gchar* raw = jsc_value_to_string(value);
    std::string text = raw != nullptr ? raw : "";
    g_free(raw);
    g_object_unref(value);
    return text;
}
} // namespace

std::string script_answer(GObject* view, GAsyncResult* result, bool& ok) {
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    return value_text(value, error, ok);
}

std::string async_answer(GObject* view, GAsyncResult* result, bool& ok) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    return value_text(value, error, ok);
}

// Each pair becomes a string entry in an a{sv} dictionary, which WebKit exposes to body as named
// arguments; {{"email", "a@b"}} makes email the string "a@b" inside the function. Length -1 means
// body ends at its NUL. World name, source URI and cancellable are all null, and done gets null
// user data.
void run_async(WebKitWebView* view, const char* body,
               std::initializer_list<std::pair<const char*, std::string>> values,
               GAsyncReadyCallback done) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [name, value] : values) {
        g_variant_builder_add(&builder, "{sv}", name, g_variant_new_string(value.c_str()));
    }
    webkit_web_view_call_async_javascript_function(view, body, -1, g_variant_builder_end(&builder),
                                                   nullptr, nullptr, nullptr, done, nullptr);
}

// A missing or unreadable file yields an empty string, not an error.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void finish_road(bool& finished, nlohmann::json& report, const char* tag,
                 const std::string& outcome) {
    // Later calls return here, so whichever of the deadline or the road's own end comes first
    // decides the outcome.
    if (finished) {
        return;
    }
    finished = true;
    report["outcome"] = outcome;
    std::cout << tag << ' ' << report.dump() << std::endl;
    // Closing is queued for an idle turn instead of being done inside the handler that ended the
    // road.
    g_idle_add(close_windows, nullptr);
}

void start_road(GSourceFunc attach, guint deadline_seconds, RoadEnd end) {
    // High priority: handled before the web view's first load events on the loop's first turn.
    g_idle_add_full(G_PRIORITY_HIGH, attach, nullptr, nullptr);
    // The RoadEnd function pointer rides in the source's data pointer and is cast back when the
    // deadline fires once.
    g_timeout_add_seconds(
        deadline_seconds,
        [](gpointer end) {
            reinterpret_cast<RoadEnd>(end)("the probe's deadline passed");
            return G_SOURCE_REMOVE;
        },
        reinterpret_cast<gpointer>(end));
}

WebKitWebView* watch_web_view(LoadChanged on_load_changed, bool trace, RoadEnd end) {
    WebKitWebView* view = find_web_view();
    if (view == nullptr) {
        end("the host opened no web view");
        return nullptr;
    }
    if (trace) {
        webkit_settings_set_enable_write_console_messages_to_stdout(
            webkit_web_view_get_settings(view), TRUE);
    }
    // The handler gets null user data, so callers keep their state in their own globals.
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    return view;
}

GtkWidget* shown_window(bool (*is)(GtkWidget* window)) {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    // No early exit: a later visible match replaces an earlier one.
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        if (is(window) && gtk_widget_get_visible(window)) {
            found = window;
        }
    }
    g_list_free(windows);
    return found;
}

bool is_file_chooser(GtkWidget* window) {
    return GTK_IS_FILE_CHOOSER_DIALOG(window);
}

} // namespace plovani::probe
