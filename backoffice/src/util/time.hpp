#pragma once
#include <chrono>
#include <optional>
#include <string>

namespace plovani {

using Clock = std::chrono::system_clock;

// ISO 8601 in UTC with milliseconds, e.g. 2024-05-01T09:30:00.000Z.
std::string iso_utc(Clock::time_point t);
std::optional<Clock::time_point> parse_iso_utc(const std::string& text);
// "+05:30" / "-03:00" / "+00:00" as minutes east of UTC.
std::optional<int> parse_utc_offset(const std::string& text);
// A year-month-day text as a calendar date.
std::optional<std::chrono::year_month_day> parse_date(const std::string& text);

} // namespace plovani
