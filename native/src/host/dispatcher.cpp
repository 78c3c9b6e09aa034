/*
 * Routes a command call by exact name to one of three runners, each of which reads its string
 * arguments with read_string_argument, runs the command code and settles the responder once. An
 * unknown name returns false with the responder untouched, leaving the answer to the caller.
 * Argument errors share one text shape built by invalid_args, with the type of a wrong value
 * spelled out by unexpected_kind.
 */
#include "host/dispatcher.hpp"

#include <algorithm>
#include <array>

#include "commands/file_dialogs.hpp"
#include "commands/order_log.hpp"

namespace plovani {
namespace {

constexpr std::string_view kSaveCsvFile = "save_csv_file";
constexpr std::string_view kSelectDirectory = "select_directory";
constexpr std::string_view kSaveOrderLocally = "save_order_locally";

// Strings never reach here; 42 gives "integer `42`", 1.5 gives "floating point `1.5`" and {} gives
// "map".
std::string unexpected_kind(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::object:
        return "map";
    case nlohmann::json::value_t::array:
        return "sequence";
    case nlohmann::json::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    default:
        return "unknown value";
    }
}

// For key orderJson, command save_order_locally and reason R: "invalid args `orderJson` for
// command `save_order_locally`: R".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}

void run_select_directory(CommandCall& call, const FileDialogs& dialogs) {
    // An empty result resolves null rather than rejecting.
    const auto path = select_directory(dialogs.pick_folder);
    call.responder.resolve(path ? nlohmann::json(*path) : nlohmann::json(nullptr));
}

void run_save_order_locally(CommandCall& call, const FileDialogs&) {
    // Arguments are read in order and the first failure stops the run, so a call missing both
    // reports only orderJson.
    const auto order_json = read_string_argument(call, kSaveOrderLocally, "orderJson");
    if (!order_json.ok) {
        call.responder.reject(order_json.text);
        return;
    }
    const auto target_dir = read_string_argument(call, kSaveOrderLocally, "targetDir");
    if (!target_dir.ok) {
        call.responder.reject(target_dir.text);
        return;
    }
    // outcome.text is the resolved value on success and the rejection text otherwise.
    const CommandOutcome outcome = save_order_locally(order_json.text, target_dir.text);
    if (outcome.ok) {
        call.responder.resolve(outcome.text);
    } else {
        call.responder.reject(outcome.text);
    }
}

void run_save_csv_file(CommandCall& call, const FileDialogs& dialogs) {
    const auto content = read_string_argument(call, kSaveCsvFile, "content");
    if (!content.ok) {
        call.responder.reject(content.text);
        return;
    }
    const auto default_name = read_string_argument(call, kSaveCsvFile, "defaultName");
    if (!default_name.ok) {
        call.responder.reject(default_name.text);
        return;
    }
    // Once both arguments are read this runner always resolves, with whatever save_csv_file
    // returns.
    call.responder.resolve(save_csv_file(content.text, default_name.text, dialogs.pick_save_file));
}

} // namespace

StringArgument read_string_argument(const CommandCall& call, std::string_view command,
                                    std::string_view key) {
    // A bytes payload can carry no named argument, so every string read fails on it.
    if (std::holds_alternative<std::vector<std::uint8_t>>(call.payload)) {
        return {false,
                invalid_args(key, command,
                             "command " + std::string(command) + " expected a value for key " +
                                 std::string(key) + " but the IPC call used a bytes payload")};
    }
    const auto& args = std::get<nlohmann::json>(call.payload);
    // A non-object value such as an array counts as a missing key, never as a type error.
    const auto found = args.is_object() ? args.find(key) : args.end();
    if (!args.is_object() || found == args.end()) {
        return {false, invalid_args(key, command,
                                    "command " + std::string(command) + " missing required key " +
                                        std::string(key))};
    }
    if (!found->is_string()) {
        return {false,
                invalid_args(key, command,
                             "invalid type: " + unexpected_kind(*found) + ", expected a string")};
    }
    return {true, found->get<std::string>()};
}

bool dispatch_command(CommandCall call, const FileDialogs& dialogs) {
    using Runner = void (*)(CommandCall&, const FileDialogs&);
    struct Command {
        std::string_view name;
        Runner run;
    };
    // Exact, case-sensitive names; comparing views checks the length before any byte.
    static constexpr std::array<Command, 3> kCommands = {{
        {kSelectDirectory, run_select_directory},
        {kSaveOrderLocally, run_save_order_locally},
        {kSaveCsvFile, run_save_csv_file},
    }};
    const auto found =
        std::find_if(kCommands.begin(), kCommands.end(),
                     [&](const Command& command) { return command.name == call.name; });
    // Returns before running anything, so a name differing only in case, such as "Save_csv_file",
    // leaves the responder unanswered.
    if (found == kCommands.end()) {
        return false;
    }
    found->run(call, dialogs);
    return true;
}

} // namespace plovani
