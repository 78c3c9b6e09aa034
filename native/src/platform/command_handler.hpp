#pragma once

#include "host/dispatcher.hpp"

namespace plovani {

// The handler the bridge is given: dispatch_command with the system's file dialogs.
bool dispatch_command_shim(CommandCall call);

} // namespace plovani
