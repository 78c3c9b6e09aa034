/*
 * Builds the JSON report figures from orders and from per-day sales totals. Local calendar days
 * are held as sys_days shifted by the zone's fixed UTC offset, and utc_start_of maps them back to
 * UTC instants, so every window is a half-open TimeSpan. timeframe_buckets is the single source of
 * windows: timeframe_span and timeframe_days take its first and last bucket, and
 * detailed_analytics fills its buckets through add_to_bucket. Revenue counts only COMPLETED
 * orders, while the dashboard's order count and recent list take every order of the day.
 */
#include "reports.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace plovani::reports {

namespace {

using namespace std::chrono;
using nlohmann::json;

// Index is the month number minus one; month_from_name matches these exact spellings,
// case-sensitively.
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kWeekdayNames = {"Mon", "Tue", "Wed", "Thu",
                                                           "Fri", "Sat", "Sun"};

// A local calendar date is kept as sys_days: the date's digits, with no zone attached.
sys_days local_date(TimePoint time, Zone zone) {
    // For an offset of +5:30, 20:00 UTC on 1 Mar becomes 01:30 local, so the date is 2 Mar.
    return floor<days>(time + zone.utc_offset);
}

TimePoint utc_start_of(sys_days local, Zone zone) {
    // Inverse of local_date at midnight: with +5:30, local 2 Mar starts at 18:30 UTC on 1 Mar.
    return TimePoint{local} - zone.utc_offset;
}

sys_days first_of_month(sys_days date) {
    const year_month_day ymd{date};
    return sys_days{ymd.year() / ymd.month() / 1};
}

sys_days first_of_next_month(sys_days date) {
    const year_month_day ymd{date};
    // Adding a month to December rolls over to January of the next year.
    return sys_days{(ymd.year() / ymd.month() + months{1}) / 1};
}

bool is_completed(const ReportOrder& order) {
    return order.status == "COMPLETED";
}

bool within(const ReportOrder& order, const TimeSpan& span) {
    // Begin is inclusive and end exclusive, so back-to-back spans never count an order twice.
    return order.created_at >= span.begin && order.created_at < span.end;
}

std::string day_and_month(sys_days date) {
    const year_month_day ymd{date};
    return std::to_string(static_cast<unsigned>(ymd.day())) + " " +
           std::string(month_name(static_cast<unsigned>(ymd.month())));
}

long long round_half_up(double value) {
    // Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<long long>(std::floor(value + 0.5));
}

struct Bucket {
    std::string label;
    TimeSpan span;
    double total = 0;
};

std::vector<Bucket> daily_buckets(sys_days first, sys_days last, Zone zone, auto label_of) {
    std::vector<Bucket> buckets;
    // Both first and last are included, one bucket per local day, each ending where the next
    // begins.
    for (sys_days day = first; day <= last; day += days{1}) {
        buckets.push_back(
            {label_of(day), {utc_start_of(day, zone), utc_start_of(day + days{1}, zone)}});
    }
    return buckets;
}

std::vector<Bucket> timeframe_buckets(Timeframe timeframe, TimePoint now, Zone zone) {
    const sys_days today = local_date(now, zone);
    switch (timeframe) {
    case Timeframe::today: {
        std::vector<Bucket> buckets;
        const TimePoint start = utc_start_of(today, zone);
        // A fixed offset makes every local day exactly 24 hours, so 24 hourly buckets cover it.
        for (int hour = 0; hour < 24; ++hour) {
            char label[8];
            std::snprintf(label, sizeof label, "%02d:00", hour);
            buckets.push_back({label, {start + hours{hour}, start + hours{hour + 1}}});
        }
        return buckets;
    }
    case Timeframe::last_7_days:
        return daily_buckets(today - days{6}, today, zone, [](sys_days day) {
            // iso_encoding runs from 1 for Monday to 7 for Sunday, hence the minus one.
            return std::string(kWeekdayNames[weekday{day}.iso_encoding() - 1]);
        });
    case Timeframe::last_30_days:
        return daily_buckets(today - days{29}, today, zone, day_and_month);
    case Timeframe::month:
        // On the 1st of the month this yields a single bucket.
        return daily_buckets(first_of_month(today), today, zone, [](sys_days day) {
            return std::to_string(static_cast<unsigned>(year_month_day{day}.day()));
        });
    case Timeframe::year: {
        std::vector<Bucket> buckets;
        const year_month_day ymd{today};
        // January up to the current month only; each month ends where the next one starts.
        for (unsigned m = 1; m <= static_cast<unsigned>(ymd.month()); ++m) {
            const sys_days first{ymd.year() / month{m} / 1};
            buckets.push_back(
                {std::string(month_name(m)),
                 {utc_start_of(first, zone), utc_start_of(first_of_next_month(first), zone)}});
        }
        return buckets;
    }
    }
    // Every listed timeframe returns at least one bucket before this point.
    return {};
}

// Adds the amount to the bucket its time falls in, if any.
void add_to_bucket(std::vector<Bucket>& buckets, TimePoint time, double amount) {
    // Needs buckets ordered by begin, as timeframe_buckets builds them; this finds the first
    // bucket starting after time.
    auto bucket = std::upper_bound(buckets.begin(), buckets.end(), time,
                                   [](TimePoint t, const Bucket& b) { return t < b.span.begin; });
    // Times before the first bucket are dropped.
    if (bucket == buckets.begin()) {
        return;
    }
    --bucket;
    // The preceding bucket starts at or before time; a time past its end, beyond the last bucket,
    // is dropped.
    if (time < bucket->span.end) {
        bucket->total += amount;
    }
}

// Each share is rounded on its own, so shares need not add to 100: three equal categories give 33
// each.
json category_shares(const std::map<std::string, double>& sales) {
    double all_sales = 0;
    for (const auto& [name, amount] : sales) {
        all_sales += amount;
    }
    std::vector<std::pair<std::string, double>> ranked(sales.begin(), sales.end());
    // Ties keep the names' alphabetical order, which the map already gives.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    json shares = json::array();
    // An empty or non-positive total gives an empty list rather than dividing by zero.
    if (all_sales <= 0) {
        return shares;
    }
    for (const auto& [name, amount] : ranked) {
        if (amount <= 0) {
            continue; // free lines would only add "0%" entries to the legend
        }
        shares.push_back({{"name", name}, {"value", round_half_up(amount * 100.0 / all_sales)}});
    }
    return shares;
}

struct Tally {
    double revenue = 0;
    long long orders = 0;

    void add(const ReportOrder& order) {
        revenue += order.final_amount;
        ++orders;
    }
};

Tally completed_tally(std::span<const ReportOrder> orders, const TimeSpan& span) {
    Tally tally;
    for (const ReportOrder& order : orders) {
        if (is_completed(order) && within(order, span)) {
            tally.add(order);
        }
    }
    return tally;
}

} // namespace

std::optional<Timeframe> parse_timeframe(std::string_view text) {
    if (text == "today") {
        return Timeframe::today;
    }
    if (text == "7days") {
        return Timeframe::last_7_days;
    }
    if (text == "30days") {
        return Timeframe::last_30_days;
    }
    if (text == "month") {
        return Timeframe::month;
    }
    if (text == "year") {
        return Timeframe::year;
    }
    return std::nullopt;
}

TimeSpan timeframe_span(Timeframe timeframe, TimePoint now, Zone zone) {
    const std::vector<Bucket> buckets = timeframe_buckets(timeframe, now, zone);
    // Relies on the bucket list never being empty.
    return {buckets.front().span.begin, buckets.back().span.end};
}

DayRange timeframe_days(Timeframe timeframe, TimePoint now, Zone zone) {
    const TimeSpan span = timeframe_span(timeframe, now, zone);
    // The span's end is the next local midnight, so the last day is one before it; for today,
    // first and last are the same date.
    return {local_date(span.begin, zone), local_date(span.end, zone) - days{1}};
}

DateRange calendar_range(std::optional<year_month_day> first, std::optional<year_month_day> last,
                         Zone zone) {
    DateRange range;
    if (first) {
        // A missing date leaves that bound at DateRange's default.
        range.begin = utc_start_of(sys_days{*first}, zone);
    }
    if (last) {
        // The last date is inclusive because the range ends at the start of the following day.
        range.end = utc_start_of(sys_days{*last} + days{1}, zone);
    }
    return range;
}

std::optional<unsigned> month_from_name(std::string_view name) {
    const auto found = std::find(kMonthNames.begin(), kMonthNames.end(), name);
    if (found == kMonthNames.end()) {
        return std::nullopt;
    }
    return static_cast<unsigned>(found - kMonthNames.begin()) + 1;
}

std::string_view month_name(unsigned month) {
    // Numbers outside 1-12 give an empty view.
    return month >= 1 && month <= 12 ? kMonthNames[month - 1] : std::string_view{};
}

std::optional<TimeSpan> month_span(std::optional<std::string_view> name, TimePoint now, Zone zone) {
    const year_month_day today{local_date(now, zone)};
    unsigned month_number = static_cast<unsigned>(today.month());
    if (name) {
        const std::optional<unsigned> named = month_from_name(*name);
        if (!named) {
            return std::nullopt;
        }
        month_number = *named;
    }
    // A named month is always taken in the current local year, even when it lies after now; an
    // unknown name gives nullopt.
    const sys_days first{today.year() / month{month_number} / 1};
    return TimeSpan{utc_start_of(first, zone), utc_start_of(first_of_next_month(first), zone)};
}

std::string iso_utc(TimePoint time) {
    // floor, rather than truncation, keeps time - date non-negative for instants before 1970.
    const sys_days date = floor<days>(time);
    const year_month_day ymd{date};
    const hh_mm_ss clock{time - date};
    char text[32];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

json dashboard_figures(std::span<const ReportOrder> orders, int total_tables, TimePoint now,
                       Zone zone) {
    const TimeSpan today = timeframe_span(Timeframe::today, now, zone);
    std::vector<const ReportOrder*> todays;
    for (const ReportOrder& order : orders) {
        if (within(order, today)) {
            todays.push_back(&order);
        }
    }
    // Newest first; the stable sort keeps input order among orders with the same time.
    std::stable_sort(todays.begin(), todays.end(), [](const ReportOrder* a, const ReportOrder* b) {
        return a->created_at > b->created_at;
    });
    json recent = json::array();
    for (std::size_t i = 0; i < todays.size() && i < kRecentOrderLimit; ++i) {
        const ReportOrder& order = *todays[i];
        recent.push_back({{"id", order.id},
                          {"tableNumber", order.table_number},
                          {"time", iso_utc(order.created_at)},
                          {"totalAmount", order.final_amount},
                          {"status", order.status}});
    }
    // todayOrders counts every order of the day whatever its status, whereas todayRevenue adds
    // only completed ones.
    return {{"todayRevenue", completed_tally(orders, today).revenue},
            {"todayOrders", todays.size()},
            {"totalTables", total_tables},
            {"recentOrders", std::move(recent)}};
}

json detailed_analytics(Timeframe timeframe, std::span<const DaySales> sales_days, TimePoint now,
                        Zone zone) {
    std::vector<Bucket> buckets = timeframe_buckets(timeframe, now, zone);
    const DayRange range = timeframe_days(timeframe, now, zone);
    Tally tally;
    std::map<std::string, double> categories;
    for (const DaySales& day : sales_days) {
        // The day range comes from the same buckets, so days outside the timeframe are skipped
        // before bucketing.
        if (day.day < range.first || day.day > range.last) {
            continue;
        }
        const TimePoint start = utc_start_of(day.day, zone);
        // For today each of the day's 24 hourly amounts goes to its hour bucket. Otherwise the
        // whole day lands in the bucket holding its local midnight, which for year is its month.
        if (timeframe == Timeframe::today) {
            for (int hour = 0; hour < 24; ++hour) {
                add_to_bucket(buckets, start + hours{hour}, day.hours[hour]);
            }
        } else {
            add_to_bucket(buckets, start, day.revenue);
        }
        // Overview totals are summed from the days themselves, not from the bucket totals.
        tally.revenue += day.revenue;
        tally.orders += day.orders;
        for (const auto& [name, amount] : day.categories) {
            // Categories with an empty name merge with any category literally named Uncategorized.
            categories[name.empty() ? "Uncategorized" : name] += amount;
        }
    }
    json sales = json::array();
    for (const Bucket& bucket : buckets) {
        sales.push_back({{"name", bucket.label}, {"total", bucket.total}});
    }
    // newCustomers is always 0, and the average is 0 when there are no orders.
    return {{"overview",
             {{"totalRevenue", tally.revenue},
              {"totalOrders", tally.orders},
              {"newCustomers", 0},
              {"avgOrderValue", tally.orders > 0 ? tally.revenue / tally.orders : 0.0}}},
            {"salesData", std::move(sales)},
            {"categoryData", category_shares(categories)}};
}

json global_analytics(std::span<const RestaurantSales> restaurants) {
    // Keys are views of the restaurants' id strings, which outlive this function's loop.
    std::map<std::string_view, bool> counted;
    double revenue = 0;
    long long orders = 0;
    json breakdown = json::array();
    for (const RestaurantSales& restaurant : restaurants) {
        breakdown.push_back({{"id", restaurant.id},
                             {"name", restaurant.name},
                             {"totalRevenue", restaurant.revenue},
                             {"orderCount", restaurant.orders}});
        // A restaurant listed twice is counted once in the network's figures.
        if (counted.emplace(restaurant.id, true).second) {
            revenue += restaurant.revenue;
            orders += restaurant.orders;
        }
    }
    return {{"overview", {{"totalRevenue", revenue}, {"totalOrders", orders}}},
            {"restaurantBreakdown", std::move(breakdown)}};
}

json explorer_analytics(std::span<const ReportOrder> orders, TimePoint now, Zone zone) {
    const sys_days today = local_date(now, zone);
    const sys_days month_first = first_of_month(today);
    const sys_days month_end = first_of_next_month(today);
    // The grid starts on a Monday: a month beginning on Wednesday adds two leading days from the
    // previous month.
    const unsigned leading = weekday{month_first}.iso_encoding() - 1;
    const sys_days grid_first = month_first - days{leading};
    const year_month_day current{today};

    // One cell per day from the grid's Monday to the month's last day.
    std::vector<Tally> calendar(static_cast<std::size_t>((month_end - grid_first).count()));
    std::array<double, 12> yearly{};
    double all_time = 0;
    for (const ReportOrder& order : orders) {
        if (!is_completed(order)) {
            continue;
        }
        // The all-time total takes every completed order, whatever its date.
        all_time += order.final_amount;
        const sys_days day = local_date(order.created_at, zone);
        // Orders on the leading days count in their own cells.
        if (day >= grid_first && day < month_end) {
            calendar[static_cast<std::size_t>((day - grid_first).count())].add(order);
        }
        const year_month_day ymd{day};
        // Only orders in the current local year go into the yearly totals.
        if (ymd.year() == current.year()) {
            yearly[static_cast<unsigned>(ymd.month()) - 1] += order.final_amount;
        }
    }

    json calendar_data = json::array();
    for (std::size_t i = 0; i < calendar.size(); ++i) {
        const sys_days day = grid_first + days{static_cast<int>(i)};
        // Leading days read like "30 Sep", and days of the current month show only their number.
        const std::string label =
            day < month_first ? day_and_month(day)
                              : std::to_string(static_cast<unsigned>(year_month_day{day}.day()));
        calendar_data.push_back(
            {{"day", label}, {"revenue", calendar[i].revenue}, {"orders", calendar[i].orders}});
    }
    json yearly_data = json::array();
    // All twelve months are listed, with 0 for months without sales.
    for (unsigned m = 1; m <= 12; ++m) {
        yearly_data.push_back({{"name", month_name(m)}, {"total", yearly[m - 1]}});
    }
    return {{"calendarData", std::move(calendar_data)},
            {"yearlyData", std::move(yearly_data)},
            {"stats", {{"totalRevenue", all_time}}}};
}

} // namespace plovani::reports
