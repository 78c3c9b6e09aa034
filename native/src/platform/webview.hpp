#pragma once

#include <string>

#include "host/app_context.hpp"
#include "host/bridge.hpp"

namespace plovani::platform {

struct BridgeSetup {
    std::string call_key;
    CommandHandler handler;
};

struct RunOutcome {
    bool ok;
    std::string error; // why the application could not be built or run
};

// Opens the context's main window with its web view, serves the embedded files under
// the page's origin, installs the bridge and runs the event loop on this thread until
// the window is closed.
RunOutcome run_application(const AppContext& context, const BridgeSetup& bridge);

} // namespace plovani::platform
