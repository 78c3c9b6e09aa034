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

#include <gtk/gtk.h>

#include <iostream>
#include <string>

#include "export_road.hpp"
#include "host/app_context.hpp"
#include "host/bridge.hpp"
#include "host/dispatcher.hpp"
#include "order_road.hpp"
#include "platform/webview.hpp"
#include "probe_support.hpp"

namespace plovani {
AssetTable window_probe_asset_table();
} // namespace plovani

namespace {

std::string g_orders_dir;
unsigned g_hold_ms = 0;

using plovani::probe::close_windows;

bool probe_handler(plovani::CommandCall call) {
    if (call.name == "probe_config") {
        call.responder.resolve({{"ordersDir", g_orders_dir}});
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
    if (call.name == "probe_wrong_key") {
        std::cout << "WRONG_KEY_DELIVERED" << std::endl;
    }
    return plovani::dispatch_command_shim(std::move(call));
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "test" && mode != "bench" && mode != "order" && mode != "export") {
        std::cerr << "usage: plovani_window_probe test <orders dir> | bench <hold ms> | "
                     "order <orders dir> | export <save dir>\n";
        return 2;
    }
    plovani::AppContext context = plovani::build_app_context(
        mode == "test" ? plovani::window_probe_asset_table() : plovani::embedded_asset_table());
    plovani::CommandHandler handler = probe_handler;
    if (mode == "test") {
        g_orders_dir = argv[2];
    } else if (mode == "order") {
        plovani::probe::start_order_road(argv[2]);
        handler = plovani::probe::order_road_handler;
    } else if (mode == "export") {
        plovani::probe::start_export_road(argv[2]);
        handler = plovani::probe::export_road_handler;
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
