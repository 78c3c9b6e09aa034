/*
 * Drives the page's print flow through two GTK print dialogs and reports the paper each one opened
 * with. After the first finished load, the page calls window.print() and drive polls every 300 ms
 * for a visible GtkPrintUnixDialog. It steps through g_road's state: set A5 and file output on the
 * first dialog, confirm it, wait for it to close, print again, then record and cancel the second.
 * The 90 s deadline ends a road that stalls.
 */
#include "print_road.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include <nlohmann/json.hpp>

#include "page_driver.hpp"
#include "probe_support.hpp"

namespace plovani::probe {
namespace {

constexpr guint kProbeDeadlineSeconds = 90;
// setTimeout defers the print, so the evaluated script itself completes at once with 'printing'.
constexpr const char* kPrintScript = "setTimeout(() => window.print(), 0); 'printing'";

// dialogs is 0 before any dialog is seen, 1 while the first is handled, and 2 once the second
// print was asked for. filled means OK has already been sent to the first.
struct Road {
    std::string dir;
    WebKitWebView* view = nullptr;
    int dialogs = 0;
    bool finished = false;
    bool filled = false;
    nlohmann::json report = {{"dialogs", nlohmann::json::array()}};
};

Road g_road;

void finish(const std::string& outcome) {
    finish_road(g_road.finished, g_road.report, "PRINT_REPORT", outcome);
}

GtkDialog* print_dialog() {
    GtkWidget* found = shown_window([](GtkWidget* window) {
        // Matched by type name text, not by a type check.
        return std::string(G_OBJECT_TYPE_NAME(window)) == "GtkPrintUnixDialog";
    });
    return found != nullptr ? GTK_DIALOG(found) : nullptr;
}

// Empty when the dialog has no page setup. g_object_get hands back a reference, dropped once the
// name is copied.
std::string paper_of(GtkDialog* dialog) {
    GtkPageSetup* setup = nullptr;
    g_object_get(dialog, "page-setup", &setup, nullptr);
    if (setup == nullptr) {
        return "";
    }
    const std::string name = gtk_paper_size_get_name(gtk_page_setup_get_paper_size(setup));
    g_object_unref(setup);
    return name;
}

void print_again(WebKitWebView* view) {
    webkit_web_view_evaluate_javascript(view, kPrintScript, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

// The first dialog: A5 paper and the file printer, as a person would choose them, then Print.
// The second: what it starts with is the report; then Cancel.
gboolean drive(gpointer) {
    if (g_road.finished) {
        return G_SOURCE_REMOVE;
    }
    GtkDialog* dialog = print_dialog();
    if (dialog == nullptr) {
        if (g_road.dialogs == 1 && g_road.filled) {
            // The first print has left the screen: print again.
            g_road.filled = false;
            ++g_road.dialogs;
            print_again(g_road.view);
        }
        return G_SOURCE_CONTINUE;
    }
    // The first dialog's starting paper is recorded before it is changed. OK is sent only on a
    // later tick, not in this one.
    if (g_road.dialogs == 0) {
        g_road.dialogs = 1;
        g_road.report["dialogs"].push_back({{"paper", paper_of(dialog)}});
        GtkPageSetup* setup = gtk_page_setup_new();
        GtkPaperSize* a5 = gtk_paper_size_new(GTK_PAPER_NAME_A5);
        gtk_page_setup_set_paper_size(setup, a5);
        gtk_paper_size_free(a5);
        GtkPrintSettings* settings = gtk_print_settings_new();
        gtk_print_settings_set_printer(settings, "Print to File");
        const std::string uri = "file://" + g_road.dir + "/first.pdf";
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
        g_object_set(dialog, "page-setup", setup, "print-settings", settings, nullptr);
        g_object_unref(setup);
        g_object_unref(settings);
        return G_SOURCE_CONTINUE;
    }
    if (g_road.dialogs == 1 && !g_road.filled) {
        g_road.filled = true;
        gtk_dialog_response(dialog, GTK_RESPONSE_OK);
        return G_SOURCE_CONTINUE;
    }
    // The second dialog is cancelled before finish queues the close. Returning REMOVE stops the
    // polling.
    if (g_road.dialogs == 2) {
        g_road.report["dialogs"].push_back({{"paper", paper_of(dialog)}});
        gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
        finish("second print dialog seen");
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    // Once the first dialog has been seen, later loads start no further prints or timers.
    if (event == WEBKIT_LOAD_FINISHED && g_road.dialogs == 0) {
        print_again(view);
        g_timeout_add(300, drive, nullptr);
    }
}

gboolean attach(gpointer) {
    // With finish as end, a host without a web view ends the road with that reason, and view stays
    // null.
    g_road.view = watch_web_view(on_load_changed, false, finish);
    return G_SOURCE_REMOVE;
}

} // namespace

void start_print_road(const std::string& dir) {
    // Stored first: drive builds the output URI from it.
    g_road.dir = dir;
    start_road(attach, kProbeDeadlineSeconds, finish);
}

} // namespace plovani::probe
