// Test executable: the real host library and GTK layer around a probe page (or the real
// web application, for the start-up benchmark and the order road) with three extra
// commands of its own.
//
//   plovani_window_probe test <orders dir>   run the probe page, print its report, close
//   plovani_window_probe bench <hold ms>     real page; print LOADED at its load event,
//                                            close the window <hold ms> later
//   plovani_window_probe order <orders dir>  real page, driven through a placed order
//                                            (back-office on 127.0.0.1:8787); print
//                                            ROAD_REPORT, close
//   plovani_window_probe export <save dir>   real page, the analytics screen's Export CSV
//                                            with its save dialog answered (back-office
//                                            on 127.0.0.1:8787); print EXPORT_REPORT, close
//   plovani_window_probe template <save dir> real page, the menu import's "Download Sample
//                                            Template" through the host's save dialog;
//                                            print EXPORT_REPORT, close
//   plovani_window_probe print <dir>         real page printed twice; print PRINT_REPORT
//                                            with the paper each print dialog offered
//   plovani_window_probe marks -             real page; print MARKS, the moments of its
//                                            start-up, once it has made its first
//                                            back-office request, close
//   plovani_window_probe keep <kind>:<tag>   bare storage page; print SEEN (what the last run
//                                            kept), write the tag (kind local or idb) and
//                                            print WRITTEN, then wait to be killed; kind read
//                                            writes nothing and closes
//   plovani_window_probe bill <how>          real page: one order billed offline (how:
//                                            platform or service), BILL_SHOWN, then wait
//                                            to be killed (back-office on 127.0.0.1:8787)
//   plovani_window_probe header -            real page; HEADER at every change of the
//                                            connection badge and queue buttons, until
//                                            SIGTERM
//   plovani_window_probe present -           bare storage page behind a window of the probe's
//                                            own; print READY, then PRESENTED once a later
//                                            start brought the host's window forward, close

#include <gtk/gtk.h>

#include <iostream>
#include <string>

#include "bill_road.hpp"
#include "export_road.hpp"
#include "file_drop.hpp"
#include "host/app_context.hpp"
#include "host/bridge.hpp"
#include "keep_probe.hpp"
#include "order_road.hpp"
#include "platform/command_handler.hpp"
#include "platform/webview.hpp"
#include "present_probe.hpp"
#include "print_road.hpp"
#include "probe_support.hpp"
#include "start_marks.hpp"

namespace plovani {
AssetTable window_probe_asset_table();
AssetTable keep_probe_asset_table();
} // namespace plovani

namespace {

std::string g_orders_dir;
unsigned g_hold_ms = 0;

using plovani::probe::close_windows;

GtkWindow* main_window() {
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        if (std::string(gtk_widget_get_name(GTK_WIDGET(item->data))) == "main") {
            found = GTK_WINDOW(item->data);
        }
    }
    g_list_free(windows);
    return found;
}

// Notes how each of the page's dialogs was shown, then presses OK, or Cancel when the message
// asks for it.
gint answer_dialog(GtkWindow* dialog, const std::string& message) {
    const nlohmann::json seen = {
        {"title", gtk_window_get_title(dialog) != nullptr ? gtk_window_get_title(dialog) : ""},
        {"message", message},
        {"modal", gtk_window_get_modal(dialog) == TRUE},
        {"ownedByMain",
         main_window() != nullptr && gtk_window_get_transient_for(dialog) == main_window()},
    };
    std::cout << "DIALOG " << seen.dump() << std::endl;
    return message.find("cancel") != std::string::npos ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK;
}

int shown_windows() {
    int count = 0;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        // The probe's own window that offers a file for dropping does not count.
        const bool offered =
            std::string(gtk_widget_get_name(GTK_WIDGET(item->data))) == "drop-source";
        // Nor does the drag icon, a popup of GTK's own.
        const bool popup =
            gtk_window_get_window_type(GTK_WINDOW(item->data)) != GTK_WINDOW_TOPLEVEL;
        count += gtk_widget_get_mapped(GTK_WIDGET(item->data)) && !offered && !popup ? 1 : 0;
    }
    g_list_free(windows);
    return count;
}

bool probe_handler(plovani::CommandCall call) {
    if (call.name == "probe_config") {
        call.responder.resolve({{"ordersDir", g_orders_dir}});
        return true;
    }
    if (call.name == "probe_windows") {
        call.responder.resolve(shown_windows());
        return true;
    }
    if (call.name == "probe_drop") {
        const auto& args = std::get<nlohmann::json>(call.payload);
        plovani::probe::drop_file_on_view(args.value("x", 0), args.value("y", 0));
        call.responder.resolve(nullptr);
        return true;
    }
    if (call.name == "probe_report") {
        const auto& args = std::get<nlohmann::json>(call.payload);
        std::cout << "PROBE_REPORT " << args.value("report", "null") << std::endl;
        call.responder.resolve(true);
        g_idle_add(close_windows, nullptr);
        return true;
    }
    if (call.name == "probe_loaded") {
        std::cout << "LOADED" << std::endl;
        call.responder.resolve(nullptr);
        g_timeout_add(g_hold_ms, close_windows, nullptr);
        return true;
    }
    if (call.name == "probe_marks") {
        const auto& args = std::get<nlohmann::json>(call.payload);
        plovani::probe::report_marks(args.value("marks", "null"));
        call.responder.resolve(nullptr);
        return true;
    }
    if (call.name == "probe_wrong_key") {
        std::cout << "WRONG_KEY_DELIVERED" << std::endl;
    }
    return plovani::dispatch_command_shim(std::move(call));
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "test" && mode != "bench" && mode != "order" && mode != "export" &&
        mode != "template" && mode != "print" && mode != "marks" && mode != "keep" &&
        mode != "present" && mode != "bill" && mode != "header") {
        std::cerr << "usage: plovani_window_probe test <orders dir> | bench <hold ms> | "
                     "order <orders dir> | export <save dir> | template <save dir> | print <dir> | "
                     "marks - | "
                     "keep <kind>:<tag> | "
                     "present - | bill <how> | header -\n";
        return 2;
    }
    plovani::AppContext context = plovani::build_app_context(
        mode == "test"                        ? plovani::window_probe_asset_table()
        : mode == "keep" || mode == "present" ? plovani::keep_probe_asset_table()
                                              : plovani::embedded_asset_table());
    plovani::CommandHandler handler = probe_handler;
    if (mode == "test") {
        g_orders_dir = argv[2];
        plovani::probe::offer_file_for_dropping(g_orders_dir + "/dropped-menu.csv");
        plovani::probe::watch_page_dialogs(answer_dialog);
    } else if (mode == "order") {
        plovani::probe::start_order_road(argv[2]);
        handler = plovani::probe::order_road_handler;
    } else if (mode == "export") {
        plovani::probe::start_export_road(argv[2]);
        handler = plovani::probe::export_road_handler;
    } else if (mode == "template") {
        plovani::probe::start_template_road(argv[2]);
        handler = plovani::probe::export_road_handler;
    } else if (mode == "print") {
        plovani::probe::start_print_road(argv[2]);
    } else if (mode == "keep") {
        const std::string kind_and_tag = argv[2];
        const auto colon = kind_and_tag.find(':');
        plovani::probe::start_keep(kind_and_tag.substr(0, colon),
                                   colon == std::string::npos ? ""
                                                              : kind_and_tag.substr(colon + 1));
        handler = plovani::probe::keep_handler;
    } else if (mode == "bill" || mode == "header") {
        plovani::probe::start_bill_road(mode, argv[2]);
        handler = plovani::probe::bill_road_handler;
    } else if (mode == "present") {
        plovani::probe::start_keep("hold", "");
        plovani::probe::start_present();
        handler = plovani::probe::keep_handler;
    } else if (mode == "marks") {
        plovani::probe::start_marks();
        context.global_bridge_script += plovani::probe::marks_page_script();
    } else {
        g_hold_ms = static_cast<unsigned>(std::stoul(argv[2]));
        context.global_bridge_script +=
            "addEventListener('load', () => window.__PLOVANI__.core.invoke('probe_loaded'));\n";
    }
    const plovani::platform::BridgeSetup bridge{plovani::make_call_key(), handler};
    const plovani::platform::RunOutcome outcome =
        plovani::platform::run_application(context, bridge);
    if (!outcome.ok) {
        std::cerr << "running the application failed: " << outcome.error << "\n";
        return 101;
    }
    return 0;
}
