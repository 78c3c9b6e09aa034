#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/file_dialogs.hpp"

namespace plovani::platform {

// The system's dialogs, modal inside the call and without an owner window.
std::optional<std::string> pick_folder(std::string_view title);
std::optional<std::string> pick_save_file(const SaveFileRequest& request);

} // namespace plovani::platform
