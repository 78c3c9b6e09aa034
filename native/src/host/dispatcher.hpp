#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/file_dialogs.hpp"

namespace plovani {

// Takes the one answer of a call. The platform layer implements it; tests record it.
struct Responder {
    std::function<void(const nlohmann::json& value)> resolve;
    std::function<void(const std::string& error)> reject;
};

// The call's arguments: a JSON value for every call the page makes, or raw bytes.
using CommandPayload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

struct CommandCall {
    std::string name;
    CommandPayload payload;
    Responder responder;
};

struct FileDialogs {
    FolderPicker pick_folder;
    SaveFilePicker pick_save_file;
};

// True when the name is one of the program's commands; the call has then been answered
// exactly once. False, unanswered, for any other name.
bool dispatch_command(CommandCall call, const FileDialogs& dialogs);

// The argument's text when ok, else the rejection text.
struct StringArgument {
    bool ok;
    std::string text;
};

StringArgument read_string_argument(const CommandCall& call, std::string_view command,
                                    std::string_view key);

} // namespace plovani
