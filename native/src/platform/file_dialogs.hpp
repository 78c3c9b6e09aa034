#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plovani {

struct SaveFileRequest {
    std::string title;
    std::string default_name;
    std::string filter_name;
    std::string filter_extension; // without the dot, e.g. "csv"
};

// Both block until the dialog closes; nullopt means cancelled or failed. The save dialog
// gives the filter's extension to a name chosen without one.
using FolderPicker = std::function<std::optional<std::string>(std::string_view title)>;
using SaveFilePicker = std::function<std::optional<std::string>(const SaveFileRequest&)>;

namespace platform {

// The system's dialogs, modal inside the call and without an owner window.
std::optional<std::string> pick_folder(std::string_view title);
std::optional<std::string> pick_save_file(const SaveFileRequest& request);

} // namespace platform
} // namespace plovani
