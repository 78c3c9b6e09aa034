/*
 * Starts the program: the app context is built on its own thread, then the platform layer runs the
 * window with a fresh call key and the dispatch shim as command handler. Any failure prints its
 * reason and exits 101; otherwise 0.
 */
#include <iostream>

#include "host/app_context.hpp"
#include "host/assets.hpp"
#include "host/bridge.hpp"
#include "platform/command_handler.hpp"
#include "platform/webview.hpp"

namespace plovani {

// The program's entry; it reads no argument and no environment variable.
int host_main() {
    constexpr int kStartupFailure = 101;
    const CommandHandler handler = dispatch_command_shim;
    const AssetTable assets = embedded_asset_table();

    ContextThreadResult built =
        build_on_context_thread([assets] { return build_app_context(assets); });
    if (!built.context) {
        std::cerr << built.error << "\n";
        return kStartupFailure;
    }

    // make_call_key throws std::system_error when the random source fails, which also exits 101.
    try {
        const platform::BridgeSetup bridge{make_call_key(), handler};
        const platform::RunOutcome outcome = platform::run_application(*built.context, bridge);
        if (!outcome.ok) {
            std::cerr << "running the application failed: " << outcome.error << "\n";
            return kStartupFailure;
        }
    } catch (const std::exception& e) {
        std::cerr << "running the application failed: " << e.what() << "\n";
        return kStartupFailure;
    }
    return 0;
}

} // namespace plovani

int main() {
    return plovani::host_main();
}
