#pragma once

// Reporting records, computed as pure functions of the orders the caller loads.
//
// Rules shared by every record and by the date filter of GET /orders (README, "Sales figures"):
// - Revenue is the sum of `finalAmount` of COMPLETED orders; PENDING orders never count as sales.
// - Days, months and years are those of one fixed time zone, `Zone` (a UTC offset in minutes,
//   UTC by default). An order's day is the local calendar day of its `created_at`, and every
//   period is a whole number of local days: from the first day's 00:00 up to, not including,
//   00:00 of the day after its last day (`calendar_range`).
// - Every bucket of a series is present, with zeros where nothing was sold.
// - `now` is injected so that the records are reproducible.
//
// Decisions the screens leave open:
// - DashboardFigures: "today" is the local calendar day of `now`. `todayRevenue` counts today's
//   COMPLETED orders; `todayOrders` counts every order placed today (open and paid), the same
//   orders `recentOrders` lists, newest first, at most `kRecentOrderLimit`. A row's `totalAmount`
//   is the order's `finalAmount` (what the guest pays), `time` is ISO 8601 in UTC.
// - DetailedAnalytics: the periods are local calendar periods ending today:
//   `today` 24 hourly points "00:00".."23:00"; `7days` today and the 6 days before, labelled with
//   the weekday ("Mon"); `30days` today and the 29 days before, labelled "14 May"; `month` the 1st
//   of the current month to today, labelled with the day number ("1"); `year` January to the
//   current month, labelled "Jan".."Dec". `totalOrders` counts COMPLETED orders, so
//   `avgOrderValue` = `totalRevenue` / `totalOrders` (0 without orders). `newCustomers` is always
//   0: orders carry no customer identity, so no customer can be known to be new, and any other
//   figure would be invented. `categoryData` is each category's share of item sales (price ×
//   quantity of the lines of COMPLETED orders), in percent rounded half up, largest first, without
//   categories that sold nothing; an empty category name is reported as "Uncategorized".
// - GlobalAnalytics: the current local month (the explorer shows the breakdown as "Monthly
//   Yield"); every restaurant given appears, in the order given, also without sales; the overview
//   is the sum of the breakdown, so orders of restaurants not given are left out.
// - ExplorerAnalytics: `calendarData` is the current local month in rows of seven from Monday.
//   The screen puts the first cell under Monday, so the cells before the 1st are the days of the
//   previous month in that week, with their own figures; they are labelled with the month
//   ("28 Apr") because `day` must stay unique and a bare "28" would repeat a day of this month.
//   The days of the month are labelled "1".."31" (texts), future days included with zeros.
//   `yearlyData` is Jan..Dec of the current local year; `stats.totalRevenue` is all time.
//   `orders` counts COMPLETED orders, like the revenue beside it.

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace plovani::reports {

using TimePoint = std::chrono::sys_time<std::chrono::milliseconds>;

struct ReportItem {
    std::string category_name;
    int quantity = 0;
    double price = 0;
};

struct ReportOrder {
    std::string id;
    std::string restaurant_id;
    std::string table_number;
    std::string status; // "PENDING" or "COMPLETED"
    double final_amount = 0;
    double total_amount = 0;
    TimePoint created_at; // UTC
    std::vector<ReportItem> items;
};

// One restaurant's paid orders of a period, as the database sums them.
struct RestaurantSales {
    std::string id;
    std::string name;
    double revenue = 0;
    long long orders = 0;
};

// One restaurant's paid orders of one local day, as the kept summary holds them.
struct DaySales {
    std::chrono::sys_days day; // the local calendar date's digits, no zone attached
    double revenue = 0;
    long long orders = 0;
    std::array<double, 24> hours{};                         // revenue per local hour
    std::vector<std::pair<std::string, double>> categories; // line sales per category name
};

// A fixed offset east of UTC: +05:30 is 330 minutes.
struct Zone {
    std::chrono::minutes utc_offset{0};
};

// [begin, end) in UTC.
struct TimeSpan {
    TimePoint begin;
    TimePoint end;
};

enum class Timeframe { today, last_7_days, last_30_days, month, year };

inline constexpr std::size_t kRecentOrderLimit = 10;
inline constexpr std::string_view kUnknownTimeframeMessage =
    "Unknown timeframe; use today, 7days, 30days, month or year";
inline constexpr std::string_view kUnknownMonthMessage = "Unknown month; use Jan to Dec";

// "today", "7days", "30days", "month", "year"; anything else is nullopt (the route answers 400).
std::optional<Timeframe> parse_timeframe(std::string_view text);

// The period a timeframe covers, so that the caller may load only those orders.
TimeSpan timeframe_span(Timeframe timeframe, TimePoint now, Zone zone);

// The local calendar days, first to last, that a timeframe covers.
struct DayRange {
    std::chrono::sys_days first;
    std::chrono::sys_days last;
};
DayRange timeframe_days(Timeframe timeframe, TimePoint now, Zone zone);

// Inclusive local calendar dates as an instant span in UTC; an end not given stays open.
struct DateRange {
    std::optional<TimePoint> begin;
    std::optional<TimePoint> end;
};
DateRange calendar_range(std::optional<std::chrono::year_month_day> first,
                         std::optional<std::chrono::year_month_day> last, Zone zone);

// "Jan".."Dec" (exact case) to 1..12.
std::optional<unsigned> month_from_name(std::string_view name);
// "Jan".."Dec" for 1..12.
std::string_view month_name(unsigned month);

// The named month of the current local year, or the current month when no name is given;
// nullopt for an unknown name. Used by the monthly purge.
std::optional<TimeSpan> month_span(std::optional<std::string_view> name, TimePoint now, Zone zone);

// ISO 8601 in UTC with milliseconds: "2026-05-14T09:30:00.000Z".
std::string iso_utc(TimePoint time);

// Each takes the orders of one restaurant, except global_analytics, which takes the sales of
// every restaurant in the current local month (`month_span` without a name), and
// detailed_analytics, which takes the restaurant's days of the timeframe from the summary (days
// outside it are left out).
nlohmann::json dashboard_figures(std::span<const ReportOrder> orders, int total_tables,
                                 TimePoint now, Zone zone);
nlohmann::json detailed_analytics(Timeframe timeframe, std::span<const DaySales> days,
                                  TimePoint now, Zone zone);
nlohmann::json global_analytics(std::span<const RestaurantSales> restaurants);
nlohmann::json explorer_analytics(std::span<const ReportOrder> orders, TimePoint now, Zone zone);

} // namespace plovani::reports
