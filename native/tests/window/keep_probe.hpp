#pragma once
// The probe's "keep" mode: a bare page in the host's window that reports what the previous
// run left in local storage and IndexedDB, then writes this run's tag to one of them and
// prints the moment the write is done, so a caller can kill the program after it.

#include <string>

#include "platform/command_handler.hpp"

namespace plovani::probe {

// `kind` is "local" or "idb"; "read" writes nothing and closes once reported, any other kind
// writes nothing and leaves the window open.
void start_keep(const std::string& kind, const std::string& tag);

bool keep_handler(CommandCall call);

} // namespace plovani::probe
