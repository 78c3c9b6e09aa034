#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_dialogs.hpp"

namespace plovani {

// The chosen folder as valid UTF-8 text, or nullopt when the picker was cancelled.
std::optional<std::string> select_directory(const FolderPicker& pick);

// Writes `content` byte for byte to the file the user picks; false on cancel or any failure.
bool save_csv_file(std::string_view content, std::string_view default_name,
                   const SaveFilePicker& pick);

} // namespace plovani
