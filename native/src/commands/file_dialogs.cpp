#include "commands/file_dialogs.hpp"

#include "commands/os_file.hpp"
#include "text/utf8_text.hpp"

namespace plovani {
namespace {

constexpr std::string_view kFolderTitle = "Select Local Orders Storage Folder";
constexpr std::string_view kSaveTitle = "Save CSV Export";
constexpr std::string_view kCsvFilterName = "CSV File";
constexpr std::string_view kCsvExtension = "csv";

} // namespace

std::optional<std::string> select_directory(const FolderPicker& pick) {
    const std::optional<std::string> folder = pick(kFolderTitle);
    if (!folder) {
        return std::nullopt;
    }
    return to_valid_utf8(*folder);
}

bool save_csv_file(std::string_view content, std::string_view default_name,
                   const SaveFilePicker& pick) {
    const SaveFileRequest request{std::string(kSaveTitle), std::string(default_name),
                                  std::string(kCsvFilterName), std::string(kCsvExtension)};
    const std::optional<std::string> chosen = pick(request);
    if (!chosen) {
        return false;
    }
    OpenedFile opened = open_unbuffered(*chosen, "wb");
    if (!opened.file) {
        return false;
    }
    if (write_bytes(opened.file.get(), content) != 0) {
        return false;
    }
    return close_file(std::move(opened.file)) == 0;
}

} // namespace plovani
