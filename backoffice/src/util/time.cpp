/*
 * Converts between system_clock time points and fixed text forms: ISO 8601 UTC with milliseconds
 * in both directions, plus checked parsers for a "±HH:MM" UTC offset and a "YYYY-MM-DD" date. Each
 * parser answers nullopt for text it does not accept, instead of throwing.
 */
#include "util/time.hpp"

#include <cstdio>

namespace plovani {

using namespace std::chrono;

std::string iso_utc(Clock::time_point t) {
    // Flooring to milliseconds cuts off finer digits, and flooring to days keeps the time of day
    // non-negative even before the epoch.
    const auto ms = floor<milliseconds>(t);
    const auto day = floor<days>(ms);
    const year_month_day ymd{day};
    const hh_mm_ss hms{ms - day};
    char buf[32];
    std::snprintf(
        buf, sizeof buf, "%04d-%02u-%02uT%02ld:%02ld:%02ld.%03ldZ", static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
        static_cast<long>(hms.hours().count()), static_cast<long>(hms.minutes().count()),
        static_cast<long>(hms.seconds().count()), static_cast<long>(hms.subseconds().count()));
    return buf;
}

std::optional<Clock::time_point> parse_iso_utc(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // All seven fields must be read. The widths are limits, not exact counts, so
    // "2024-5-1T9:30:00.0Z" also parses.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &y, &mo, &d, &h, &mi, &s, &ms) !=
        7) {
        return std::nullopt;
    }
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)},
                             day{static_cast<unsigned>(d)}};
    // year_month_day::ok rejects dates that cannot exist, such as 2023-02-29.
    if (!ymd.ok())
        return std::nullopt;
    return sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
}

std::optional<int> parse_utc_offset(const std::string& text) {
    // Only the exact six-character form "+HH:MM" or "-HH:MM" is accepted; "Z" and "+0530" are
    // refused.
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') {
        return std::nullopt;
    }
    for (size_t i : {1, 2, 4, 5}) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    }
    const int h = (text[1] - '0') * 10 + (text[2] - '0');
    const int m = (text[4] - '0') * 10 + (text[5] - '0');
    // "+05:30" gives 330 and "-03:00" gives -180; hours above 14 are refused.
    if (h > 14 || m > 59)
        return std::nullopt;
    const int total = h * 60 + m;
    return text[0] == '-' ? -total : total;
}

std::optional<year_month_day> parse_date(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    // Every position except the two dashes must be a digit, which also keeps the std::stoi calls
    // below from throwing.
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9'))
            return std::nullopt;
    }
    const year_month_day ymd{year{std::stoi(text.substr(0, 4))},
                             month{static_cast<unsigned>(std::stoi(text.substr(5, 2)))},
                             day{static_cast<unsigned>(std::stoi(text.substr(8, 2)))}};
    if (!ymd.ok())
        return std::nullopt;
    return ymd;
}

} // namespace plovani
