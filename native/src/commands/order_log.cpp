#include "commands/order_log.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "commands/os_file.hpp"
#include "commands/utf8_text.hpp"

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
    try {
        order = nlohmann::json::parse(order_json);
    } catch (const nlohmann::json::exception& error) {
        // The reader quotes the bytes it stopped at, which can cut a character in half.
        return {false, "Failed to parse order JSON: " + to_valid_utf8(error.what())};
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
    const bool existed = std::filesystem::exists(path, exists_error);

    OpenedFile opened = open_unbuffered(path, "ab");
    if (!opened.file) {
        return {false, "Failed to open CSV file: " + os_error_text(opened.error)};
    }
    if (!existed) {
        if (const int error = write_bytes(opened.file.get(), kOrderLogHeader); error != 0) {
            return {false, "Failed to write header: " + os_error_text(error)};
        }
    }
    // One write per row keeps a row whole unless the system itself stops part-way.
    const std::string row = build_order_row(order) + '\n';
    if (const int error = write_bytes(opened.file.get(), row); error != 0) {
        return {false, "Failed to write order row: " + os_error_text(error)};
    }
    return {true, path};
}

CommandOutcome save_order_locally(std::string_view order_json, std::string_view target_dir) {
    return save_order_locally(order_json, target_dir, std::chrono::system_clock::now());
}

} // namespace plovani
