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

// The system's dialogs as the commands see them. Both block until the dialog closes; nullopt
// means cancelled or failed. The save dialog gives the filter's extension to a name chosen
// without one.
using FolderPicker = std::function<std::optional<std::string>(std::string_view title)>;
using SaveFilePicker = std::function<std::optional<std::string>(const SaveFileRequest&)>;

// The chosen folder as valid UTF-8 text, or nullopt when the picker was cancelled.
std::optional<std::string> select_directory(const FolderPicker& pick);

// The save dialog for a download the page started, under the name the page gave it (its last
// path part, as valid UTF-8, "download" when there is none) and a filter of its extension.
SaveFileRequest download_save_request(std::string_view suggested_name);

// Writes `content` byte for byte to the file the user picks; false on cancel or any failure.
bool save_csv_file(std::string_view content, std::string_view default_name,
                   const SaveFilePicker& pick);

} // namespace plovani
