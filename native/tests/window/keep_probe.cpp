/*
 * Answers the keep page's commands. `probe_keep_config` returns the kind and tag set by
 * `start_keep`. The seen and written reports are printed to stdout as SEEN and WRITTEN lines. A
 * 60-second timer prints WRITTEN null and closes the windows. Every other command goes to the
 * program's dispatcher.
 */
#include "keep_probe.hpp"

#include <gtk/gtk.h>

#include <iostream>

#include <nlohmann/json.hpp>

#include "probe_support.hpp"

namespace plovani::probe {
namespace {

constexpr guint kDeadlineSeconds = 60; // a stalled page still ends the probe

std::string g_kind;
std::string g_tag;

// Gives a caller waiting for a WRITTEN line an answer even when the page never reports.
gboolean give_up(gpointer) {
    std::cout << "WRITTEN null" << std::endl;
    close_windows(nullptr);
    return G_SOURCE_REMOVE;
}

} // namespace

void start_keep(const std::string& kind, const std::string& tag) {
    g_kind = kind;
    g_tag = tag;
    g_timeout_add_seconds(kDeadlineSeconds, give_up, nullptr);
}

bool keep_handler(CommandCall call) {
    if (call.name == "probe_keep_config") {
        call.responder.resolve({{"kind", g_kind}, {"tag", g_tag}});
        return true;
    }
    if (call.name == "probe_keep_seen") {
        const auto& args = std::get<nlohmann::json>(call.payload);
        // Prints the text null when the payload has no "seen" field.
        std::cout << "SEEN " << args.value("seen", "null") << std::endl;
        call.responder.resolve(nullptr);
        return true;
    }
    if (call.name == "probe_keep_written") {
        std::cout << "WRITTEN " << std::get<nlohmann::json>(call.payload).dump() << std::endl;
        call.responder.resolve(nullptr);
        if (g_kind == "read") {
            // Queued on idle, so closing runs after this handler has resolved and returned.
            g_idle_add(close_windows, nullptr);
        }
        return true;
    }
    return dispatch_command_shim(std::move(call));
}

} // namespace plovani::probe
