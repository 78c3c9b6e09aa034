#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace plovani {

// What a command answers: the log file's path when ok, else the error text.
struct CommandOutcome {
    bool ok;
    std::string text;
};

// First line of every new log file, LF included.
inline constexpr std::string_view kOrderLogHeader =
    "Bill Number,Order ID,Date/Time,Table,Subtotal,Tax,Final Amount,Payment Method,Status,Items\n";

// One text column: quoted, inner double quotes doubled, and a leading apostrophe before a text
// that starts with "=", "+", "-", "@", a tab or a CR, so a spreadsheet keeps it as text.
std::string escape_csv_field(std::string_view text);

// The ten columns of one order as a row, without the trailing LF.
std::string build_order_row(const nlohmann::json& order);

// "<Month>_<Year>_Orders.csv" for the UTC month of `now`.
std::string order_log_file_name(std::chrono::system_clock::time_point now);

// "<targetDir><sep>LocalOrders", no separator added after one already there.
std::string order_log_folder(std::string_view target_dir);

// Appends one row for `order_json` to the monthly log under `target_dir`.
CommandOutcome save_order_locally(std::string_view order_json, std::string_view target_dir,
                                  std::chrono::system_clock::time_point now);

// As above, at the current time.
CommandOutcome save_order_locally(std::string_view order_json, std::string_view target_dir);

} // namespace plovani
