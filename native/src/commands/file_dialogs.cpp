/*
 * Wraps the system's folder and save dialogs, passed in as blocking callables, into three
 * commands: picking the orders folder, describing the save dialog for a download the page started,
 * and saving CSV text. Names that came from outside are passed through to_valid_utf8 before use.
 * save_csv_file asks the picker for a path, then writes through the os_file helpers: open, one
 * write, close. A cancelled dialog or any failed step makes it return false without saying which.
 */
#include "commands/file_dialogs.hpp"

#include "commands/os_file.hpp"
#include "text/utf8_text.hpp"

namespace plovani {
namespace {

// Fixed dialog titles, filter name and extension.
constexpr std::string_view kFolderTitle = "Select Local Orders Storage Folder";
constexpr std::string_view kSaveTitle = "Save CSV Export";
constexpr std::string_view kCsvFilterName = "CSV File";
constexpr std::string_view kCsvExtension = "csv";
constexpr std::string_view kDownloadTitle = "Save File";
constexpr std::string_view kDownloadFallbackName = "download";

} // namespace

std::optional<std::string> select_directory(const FolderPicker& pick) {
    const std::optional<std::string> folder = pick(kFolderTitle);
    if (!folder) {
        return std::nullopt;
    }
    return to_valid_utf8(*folder);
}

SaveFileRequest download_save_request(std::string_view suggested_name) {
    std::string name = to_valid_utf8(suggested_name);
    // Keeps only the part after the last '/' or '\\', e.g. "exports\\May.CSV" becomes "May.CSV".
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    // A name left empty, "." or ".." after that becomes "download".
    if (name.empty() || name == "." || name == "..") {
        name = kDownloadFallbackName;
    }
    const std::size_t dot = name.rfind('.');
    // A dot at index 0, as in ".profile", gives no extension; "notes." gives an empty one. Both
    // get the "All Files" filter.
    std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // The extension is lowercased before this test, so "May.CSV" gets the "CSV File" filter with
    // extension "csv"; the name keeps its own case.
    if (extension == kCsvExtension) {
        return {std::string(kDownloadTitle), name, std::string(kCsvFilterName), extension};
    }
    if (extension.empty()) {
        return {std::string(kDownloadTitle), name, "All Files", ""};
    }
    // Other extensions name their filter in upper case, e.g. "report.pdf" gives "PDF File" with
    // extension "pdf".
    std::string filter = extension;
    for (char& c : filter) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return {std::string(kDownloadTitle), name, filter + " File", extension};
}

bool save_csv_file(std::string_view content, std::string_view default_name,
                   const SaveFilePicker& pick) {
    const SaveFileRequest request{std::string(kSaveTitle), std::string(default_name),
                                  std::string(kCsvFilterName), std::string(kCsvExtension)};
    const std::optional<std::string> chosen = pick(request);
    if (!chosen) {
        return false;
    }
    // "wb" truncates a file that is already at the chosen path.
    OpenedFile opened = open_unbuffered(*chosen, "wb");
    if (!opened.file) {
        return false;
    }
    if (write_bytes(opened.file.get(), content) != 0) {
        return false;
    }
    // A failed close also counts as failure.
    return close_file(std::move(opened.file)) == 0;
}

} // namespace plovani
