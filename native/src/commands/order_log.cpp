#include "commands/order_log.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>

#include "commands/os_file.hpp"
#include "text/utf8_text.hpp"

namespace plovani {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

bool needs_separator(std::string_view dir) {
    if (dir.empty() || dir.back() == '\\' || dir.back() == '/') {
        return false;
    }
#ifdef _WIN32
    // "D:" alone means the drive's current folder; a separator would make it the drive's root.
    if (dir.size() == 2 && dir[1] == ':' &&
        ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z'))) {
        return false;
    }
#endif
    return true;
}

constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

std::string position(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, offset);
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column =
        line_start == std::string_view::npos ? offset + 1 : offset - line_start;
    return "line " + std::to_string(1 + std::count(before.begin(), before.end(), '\n')) +
           ", column " + std::to_string(column);
}

// One JSON value with nothing but white space around it, or the fault. The reader alone would
// skip a leading byte-order mark and take a NUL character for the end of the text.
std::optional<std::string> parse_one_value(std::string_view text, nlohmann::json& out) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        return "syntax error at line 1, column 1: a byte-order mark before the value";
    }
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        return "syntax error at " + position(text, nul) + ": a NUL character";
    }
    try {
        out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        return error.what();
    }
    return std::nullopt;
}

CommandOutcome failure(std::string_view prefix, int error) {
    return {false, std::string(prefix) + os_error_text(error)};
}

// Writes the header alone to a new file at `path`; nothing when the file is there after.
std::optional<CommandOutcome> create_in_place(const std::string& path, bool& created) {
    OpenedFile opened = open_unbuffered(path, "wbx");
    if (!opened.file) {
        if (opened.error == EEXIST) {
            return std::nullopt;
        }
        return failure("Failed to open CSV file: ", opened.error);
    }
    created = true;
    int error = write_bytes(opened.file.get(), kOrderLogHeader);
    const int close_error = close_file(std::move(opened.file));
    if (error == 0) {
        error = close_error;
    }
    if (error != 0) {
        return failure("Failed to write header: ", error);
    }
    return std::nullopt;
}

std::string random_suffix() {
    std::random_device source;
    const std::uint64_t value = (static_cast<std::uint64_t>(source()) << 32) ^ source();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Puts a file holding just the header at `path` unless another call got there first. The
// header goes to a file of its own that is then linked into place, so a second copy of the
// program creating the same month finds no file or one with the whole header: never two
// headers, never a row before the header, and no half header left by a failed write.
std::optional<CommandOutcome> create_with_header(const std::string& path, bool& created) {
    const std::string staged = path + "." + random_suffix() + ".new";
    OpenedFile opened = open_unbuffered(staged, "wbx");
    if (!opened.file) {
        return failure("Failed to open CSV file: ", opened.error);
    }
    int error = write_bytes(opened.file.get(), kOrderLogHeader);
    const int close_error = close_file(std::move(opened.file));
    if (error == 0) {
        error = close_error;
    }
    std::error_code link_error;
    if (error == 0) {
        std::filesystem::create_hard_link(staged, path, link_error);
    }
    std::error_code ignored;
    std::filesystem::remove(staged, ignored);
    if (error != 0) {
        return failure("Failed to write header: ", error);
    }
    if (!link_error) {
        created = true;
        return std::nullopt;
    }
    if (link_error == std::errc::file_exists) {
        return std::nullopt;
    }
    // A drive without hard links (FAT): exclusive creation still lets one call alone write
    // the header.
    return create_in_place(path, created);
}

} // namespace

std::string order_log_folder(std::string_view target_dir) {
    std::string folder(target_dir);
    if (needs_separator(target_dir)) {
        folder.push_back(kSeparator);
    }
    folder += "LocalOrders";
    return folder;
}

std::string order_log_file_name(std::chrono::system_clock::time_point now) {
    const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(now)};
    char year[16];
    std::snprintf(year, sizeof year, "%04d", static_cast<int>(date.year()));
    return std::string(kMonthNames[static_cast<unsigned>(date.month()) - 1]) + "_" + year +
           "_Orders.csv";
}

CommandOutcome save_order_locally(std::string_view order_json, std::string_view target_dir,
                                  std::chrono::system_clock::time_point now) {
    nlohmann::json order;
    if (const auto fault = parse_one_value(order_json, order)) {
        // The reader quotes the bytes it stopped at, which can cut a character in half.
        return {false, "Failed to parse order JSON: " + to_valid_utf8(*fault)};
    }

    const std::string folder = order_log_folder(target_dir);
    std::error_code folder_error;
    std::filesystem::create_directories(folder, folder_error);
    if (folder_error) {
        return {false, "Failed to create folder: " + os_error_text(folder_error)};
    }

    std::string path = folder;
    path.push_back(kSeparator);
    path += order_log_file_name(now);

    // Unreadable metadata counts as absent, so such a file gets a header.
    std::error_code exists_error;
    bool created = false;
    if (!std::filesystem::exists(path, exists_error)) {
        if (auto failure = create_with_header(path, created)) {
            return *failure;
        }
    }

    OpenedFile opened = open_unbuffered(path, "a+b");
    if (!opened.file) {
        return {false, "Failed to open CSV file: " + os_error_text(opened.error)};
    }
    std::string row = build_order_row(order) + '\n';
    // A row cut short before (a full disk) keeps a line of its own instead of swallowing this one.
    if (!ends_with_line_end(opened.file.get())) {
        row.insert(row.begin(), '\n');
    }
    // One write per row keeps a row whole unless the system itself stops part-way. The row is
    // on the disk before the path is answered: a power cut must not take an answered row.
    int error = write_bytes(opened.file.get(), row);
    if (error == 0) {
        error = sync_to_disk(opened.file.get());
    }
    const int close_error = close_file(std::move(opened.file));
    if (error == 0) {
        error = close_error;
    }
    if (error == 0 && created) {
        error = sync_folder(folder);
    }
    if (error != 0) {
        return {false, "Failed to write order row: " + os_error_text(error)};
    }
    return {true, path};
}

CommandOutcome save_order_locally(std::string_view order_json, std::string_view target_dir) {
    return save_order_locally(order_json, target_dir, std::chrono::system_clock::now());
}

} // namespace plovani
