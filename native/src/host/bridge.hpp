#pragma once

#include <string>
#include <string_view>

#include "host/dispatcher.hpp"

namespace plovani {

// Names the page relies on; fixed for the whole project.
inline constexpr std::string_view kGlobalObjectName = "__PLOVANI__";
inline constexpr std::string_view kInternalsObjectName = "__PLOVANI_INTERNALS__";
// The bridge's own internal command, the one "plugin:" name the empty capability set lets pass.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__PLOVANI_CHANNEL__|fetch";

using CommandHandler = bool (*)(CommandCall call);

// A fresh per-run key from the system's random source, as 64 hexadecimal digits.
std::string make_call_key();

// Defines the internal object, holding the key and the sender, before any page script.
// `send_expression` is the platform's page-side transport: a script expression whose value
// is a function that sends one text to the host and returns a promise of the answer.
std::string bridge_init_script(std::string_view call_key, std::string_view send_expression);

// Defines the global object with core.invoke on top of the internal object.
std::string global_bridge_script();

// Handles one message the page sent: checks key and permission, hands the program's
// commands to `handler` and answers through `responder`, or drops the call silently
// (one line on stderr) when its key is wrong.
void deliver_ipc_message(std::string_view message, std::string_view call_key,
                         CommandHandler handler, Responder responder);

} // namespace plovani
