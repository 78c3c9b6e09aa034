/*
 * Drives the real web application in the host's window through an export that ends in a save
 * dialog. All callbacks share the file-wide `g_road` state. The first finished load clears local
 * storage and reloads, and the second runs the page helpers plus the chosen steps. In the export
 * road, `export_road_handler` records each `save_csv_file` call and starts polling for the file
 * chooser. In the template road, a finished driver script starts that polling instead. The road
 * ends through `finish` on the saved alert, a download's end, a driver failure or the deadline,
 * and the report goes to `finish_road` under `EXPORT_REPORT`.
 */
#include "export_road.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include <nlohmann/json.hpp>

#include "page_driver.hpp"
#include "probe_support.hpp"

namespace plovani::probe {
namespace {

using nlohmann::json;

constexpr const char* kEmail = "admin@plovani.demo";
constexpr const char* kPassword = "demo1234";
constexpr const char* kSavedAlert = "CSV Exported successfully!";
// Handed to `start_road` together with `finish`, so a page that never reaches an ending still ends
// the road.
constexpr guint kProbeDeadlineSeconds = 120;
// The chooser loads the folder it is given asynchronously; answer once it has settled.
constexpr guint kAnswerDelayMs = 400;

// Sign in as the administrator, open the analytics screen and press "Export CSV".
constexpr const char* kDriverSteps = R"JS(
try {
  await signIn(email, password);
  (await until('Analytics link', () => document.querySelector('a[href="#/analytics"]'))).click();
  (await until('Export CSV button', () => withText('button', 'Export CSV'))).click();
  steps.push('Export CSV pressed');
  return JSON.stringify({ ok: true, steps });
} catch (error) {
  return JSON.stringify({ ok: false, steps, error: String(error), page: document.body.innerText.slice(0, 1500) });
}
)JS";

// Sign in as the administrator, open the CSV import of the menu screen and press
// "Download Sample Template": a download the page starts itself, with no command.
constexpr const char* kTemplateSteps = R"JS(
try {
  await signIn(email, password);
  (await until('Menu link', () => document.querySelector('a[href="#/menu"]'))).click();
  (await until('Import CSV button', () => withText('button', 'Import CSV'))).click();
  (await until('template button', () => withText('button', 'Download Sample Template'))).click();
  steps.push('Download Sample Template pressed');
  return JSON.stringify({ ok: true, steps });
} catch (error) {
  return JSON.stringify({ ok: false, steps, error: String(error), page: document.body.innerText.slice(0, 1500) });
}
)JS";

struct Road {
    std::string save_dir;
    const char* steps = kDriverSteps;
    // The template road: the page starts a download, which ends the road.
    bool download = false;
    WebKitWebView* view = nullptr;
    // Counts finished loads: the first triggers the storage clear and reload, the second runs the
    // driver script, and any later load does nothing.
    int loads = 0;
    bool finished = false;
    // Held across the `kAnswerDelayMs` gap between the folder being set and Accept being pressed.
    GtkFileChooser* chooser = nullptr;
    json report = {{"alerts", json::array()}, {"saves", json::array()}, {"dialogs", json::array()}};
};

Road g_road;

void finish(const std::string& outcome) {
    finish_road(g_road.finished, g_road.report, "EXPORT_REPORT", outcome);
}

gboolean accept_chooser(gpointer) {
    gtk_dialog_response(GTK_DIALOG(g_road.chooser), GTK_RESPONSE_ACCEPT);
    g_road.chooser = nullptr;
    return G_SOURCE_REMOVE;
}

// Runs inside the dialog's own loop: what a user does, pick the folder and press Save.
gboolean answer_chooser(gpointer) {
    // Once the road has ended, an outstanding poll stops instead of answering a dialog.
    if (g_road.finished) {
        return G_SOURCE_REMOVE;
    }
    GtkWidget* shown = shown_window(is_file_chooser);
    if (shown == nullptr) {
        // Polled every 100 ms until a file chooser is shown.
        return G_SOURCE_CONTINUE;
    }
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown);
    // May be null when the chooser suggests no name; the report then records an empty name. The
    // string is newly allocated, hence the `g_free` below.
    gchar* suggested = gtk_file_chooser_get_current_name(chooser);
    g_road.report["dialogs"].push_back({{"title", gtk_window_get_title(GTK_WINDOW(chooser))},
                                        {"suggestedName", suggested != nullptr ? suggested : ""}});
    g_free(suggested);
    gtk_file_chooser_set_current_folder(chooser, g_road.save_dir.c_str());
    g_road.chooser = chooser;
    // Accept is pressed on a later tick, after the chooser has taken the folder.
    g_timeout_add(kAnswerDelayMs, accept_chooser, nullptr);
    return G_SOURCE_REMOVE;
}

void on_cleared(GObject* view, GAsyncResult* result, gpointer) {
    bool ok = false;
    // The script's answer is kept under "preset". Only after a successful clear does the reload
    // produce the second load that runs the driver.
    g_road.report["preset"] = script_answer(view, result, ok);
    if (!ok) {
        finish("clearing local storage failed");
        return;
    }
    webkit_web_view_reload(WEBKIT_WEB_VIEW(view));
}

void on_driver_done(GObject* view, GAsyncResult* result, gpointer) {
    bool ok = false;
    const std::string answer = async_answer(view, result, ok);
    // Parsing with exceptions off turns malformed text into a discarded value rather than
    // throwing.
    g_road.report["driver"] =
        ok ? json::parse(answer, nullptr, false) : json{{"ok", false}, {"error", answer}};
    if (g_road.report["driver"].value("ok", false) != true) {
        finish("driving the page failed");
    } else if (g_road.download) {
        g_timeout_add(100, answer_chooser, nullptr);
    }
    // Otherwise the export's alert, the download's end (or the deadline) ends the road.
}

void on_download_finished(WebKitDownload*, gpointer) {
    g_road.report["download"] = "finished";
    finish("download finished");
}

void on_download_failed(WebKitDownload*, GError* error, gpointer) {
    g_road.report["download"] = std::string("failed: ") + error->message;
    finish("download failed");
}

// Hooked only in the template road. Either end of each download ends the road.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED || g_road.finished) {
        return;
    }
    ++g_road.loads;
    g_road.report["loads"] = g_road.loads;
    if (g_road.loads == 1) {
        webkit_web_view_evaluate_javascript(view, "localStorage.clear(); 'cleared';", -1, nullptr,
                                            nullptr, nullptr, on_cleared, nullptr);
    } else if (g_road.loads == 2) {
        // Built once on first use, so `g_road.steps` must already be set by then. Being static, it
        // keeps the `c_str` alive for the asynchronous call.
        static const std::string script = std::string(kPageHelpers) + g_road.steps;
        run_async(view, script.c_str(), {{"email", kEmail}, {"password", kPassword}},
                  on_driver_done);
    }
}

// Every alert is recorded and answered with OK. Only the exact saved text ends the road.
gint answer_dialog(GtkWindow*, const std::string& message) {
    g_road.report["alerts"].push_back(message);
    if (message == kSavedAlert) {
        finish("saved alert shown");
    }
    return GTK_RESPONSE_OK;
}

gboolean attach(gpointer) {
    g_road.view = watch_web_view(on_load_changed, true, finish);
    if (g_road.view == nullptr) {
        return G_SOURCE_REMOVE;
    }
    // Without this hook, the template road could end only by the deadline or a driver failure.
    if (g_road.download) {
        g_signal_connect(webkit_web_view_get_context(g_road.view), "download-started",
                         G_CALLBACK(on_download_started), nullptr);
    }
    watch_page_dialogs(answer_dialog);
    return G_SOURCE_REMOVE;
}

} // namespace

void start_export_road(const std::string& save_dir) {
    g_road.save_dir = save_dir;
    start_road(attach, kProbeDeadlineSeconds, finish);
}

void start_template_road(const std::string& save_dir) {
    // Both fields are set before delegating, because `attach` and the second load read them later.
    g_road.steps = kTemplateSteps;
    g_road.download = true;
    start_export_road(save_dir);
}

bool export_road_handler(CommandCall call) {
    if (call.name == "save_csv_file") {
        const json& args = std::get<json>(call.payload);
        // The entry's index is taken before the push and captured, so a later answer lands on its
        // own call even if other saves follow.
        const std::size_t index = g_road.report["saves"].size();
        g_road.report["saves"].push_back({{"defaultName", args.value("defaultName", json())},
                                          {"content", args.value("content", json())}});
        const Responder inner = call.responder;
        call.responder = Responder{
            [inner, index](const json& value) {
                g_road.report["saves"][index]["resolved"] = value;
                inner.resolve(value);
            },
            [inner, index](const std::string& error) {
                g_road.report["saves"][index]["rejected"] = error;
                inner.reject(error);
            },
        };
        // The dialog opens inside the call; this timer runs in its loop.
        g_timeout_add(100, answer_chooser, nullptr);
    }
    // Every command, recorded or not, still goes to the program's own dispatcher.
    return dispatch_command_shim(std::move(call));
}

} // namespace plovani::probe
