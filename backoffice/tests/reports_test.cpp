/*
 * Unit tests of the report functions, called directly with hand-built orders, fixed clock instants
 * and a zone. completed and pending build orders at exact UTC instants, and kUtc and kIndia show
 * how the zone offset moves an order to another local day, hour or month. The tests cover parsing
 * and formatting, the ranges behind each timeframe and purge month, the dashboard figures, the
 * detailed charts (fed through sales_days_of), category shares, the global breakdown, and the
 * explorer calendar and yearly ledger.
 */
#include "domain/reports.hpp"
#include "support/sales_days.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace std::chrono;
using nlohmann::json;
using plovani::reports::ReportItem;
using plovani::reports::ReportOrder;
using plovani::reports::Timeframe;
using plovani::reports::TimePoint;
using plovani::reports::Zone;

namespace reports = plovani::reports;
using plovani::testing::sales_days_of;

// Used as the zero-offset zone: tests with it expect local dates to equal UTC dates.
constexpr Zone kUtc{};
// +05:30, so a UTC evening from 18:30 on is already the next local day.
constexpr Zone kIndia{minutes{330}};

// A UTC instant on the given date, at the given hour and minute.
TimePoint utc(int y, unsigned m, unsigned d, int h = 0, int min = 0) {
    return TimePoint{sys_days{year{y} / month{m} / day{d}}} + hours{h} + minutes{min};
}

// The static counter keeps ids unique across every test in the binary, so tests can tell orders
// apart by id. Both amounts are set to final_amount.
ReportOrder completed(TimePoint at, double final_amount, std::vector<ReportItem> items = {}) {
    static int next = 0;
    ReportOrder order;
    order.id = "order-" + std::to_string(++next);
    order.restaurant_id = "r1";
    order.table_number = "T1";
    order.status = "COMPLETED";
    order.final_amount = final_amount;
    order.total_amount = final_amount;
    order.created_at = at;
    order.items = std::move(items);
    return order;
}

// Same as completed except for the status, so report functions must leave its amount out of
// revenue.
ReportOrder pending(TimePoint at, double final_amount, std::vector<ReportItem> items = {}) {
    ReportOrder order = completed(at, final_amount, std::move(items));
    order.status = "PENDING";
    return order;
}

// at() throws when a point lacks the key, so a missing field fails the test rather than yielding
// null.
std::vector<std::string> labels(const json& series, const char* key) {
    std::vector<std::string> out;
    for (const json& point : series) {
        out.push_back(point.at(key).get<std::string>());
    }
    return out;
}

// Returns the first point whose key equals label, and throws when none does, so a missing chart
// point fails loudly.
const json& point_named(const json& series, const std::string& label, const char* key = "name") {
    for (const json& point : series) {
        if (point.at(key) == label) {
            return point;
        }
    }
    throw std::out_of_range("no point " + label);
}

// Parsing is exact and case-sensitive, so a different case, an unknown word, empty text or a
// trailing space all give nullopt.
TEST(Timeframes, ParsesTheFiveValuesAndRefusesOthers) {
    const std::vector<std::pair<std::string, std::optional<Timeframe>>> cases = {
        {"today", Timeframe::today},
        {"7days", Timeframe::last_7_days},
        {"30days", Timeframe::last_30_days},
        {"month", Timeframe::month},
        {"year", Timeframe::year},
        {"Today", std::nullopt},
        {"week", std::nullopt},
        {"", std::nullopt},
        {"7days ", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(reports::parse_timeframe(text), expected) << text;
    }
}

// Always writes three millisecond digits and a Z suffix, even when the milliseconds are zero.
TEST(IsoTime, WritesUtcWithMilliseconds) {
    EXPECT_EQ(reports::iso_utc(utc(2026, 5, 4, 9, 7) + milliseconds{42}),
              "2026-05-04T09:07:00.042Z");
    EXPECT_EQ(reports::iso_utc(utc(1999, 12, 31, 23, 59) + seconds{59}),
              "1999-12-31T23:59:59.000Z");
}

// The range runs from the start of the first local day to the start of the day after the last. At
// +05:30, 1 May begins at 18:30 UTC on 30 April, and the end is 18:30 UTC on 14 May. A missing
// date leaves that end open.
TEST(CalendarRange, InclusiveLocalDatesWithOpenEnds) {
    const year_month_day first{year{2026}, May, day{1}};
    const year_month_day last{year{2026}, May, day{14}};
    const auto india = reports::calendar_range(first, last, kIndia);
    EXPECT_EQ(india.begin, utc(2026, 4, 30, 18, 30));
    EXPECT_EQ(india.end, utc(2026, 5, 14, 18, 30)); // the 14th is in, to its last millisecond
    const auto open_start = reports::calendar_range(std::nullopt, last, kUtc);
    EXPECT_FALSE(open_start.begin);
    EXPECT_EQ(open_start.end, utc(2026, 5, 15));
    const auto open_end = reports::calendar_range(first, std::nullopt, kUtc);
    EXPECT_EQ(open_end.begin, utc(2026, 5, 1));
    EXPECT_FALSE(open_end.end);
}

// 20:00 UTC on 1 March is 01:30 on 2 March locally, so every period is counted from the local date
// of 2 March.
TEST(CalendarRange, EveryTimeframeIsTheRangeOfItsDates) {
    // Late evening UTC is already the next local day at +05:30.
    const TimePoint now = utc(2026, 3, 1, 20);
    const year_month_day today{year{2026}, March, day{2}};
    const sys_days t{today};
    const std::vector<std::pair<Timeframe, year_month_day>> firsts = {
        {Timeframe::today, today},
        {Timeframe::last_7_days, year_month_day{t - days{6}}},
        {Timeframe::last_30_days, year_month_day{t - days{29}}},
        {Timeframe::month, year_month_day{year{2026}, March, day{1}}},
        {Timeframe::year, year_month_day{year{2026}, January, day{1}}},
    };
    for (const auto& [timeframe, first] : firsts) {
        const auto span = reports::timeframe_span(timeframe, now, kIndia);
        const auto range = reports::calendar_range(
            first,
            timeframe == Timeframe::year ? year_month_day{year{2026}, March, day{31}} : today,
            kIndia);
        EXPECT_EQ(span.begin, range.begin) << static_cast<int>(timeframe);
        EXPECT_EQ(span.end, range.end) << static_cast<int>(timeframe);
    }
}

// The end is the start of the next month. Feb 2024 therefore ends on 1 March and keeps the 29th,
// and December's end rolls into the next year.
TEST(MonthSpan, NamedMonthOfTheCurrentLocalYear) {
    const TimePoint now = utc(2024, 5, 14, 12);
    const auto feb = reports::month_span("Feb", now, kUtc);
    ASSERT_TRUE(feb);
    EXPECT_EQ(feb->begin, utc(2024, 2, 1));
    EXPECT_EQ(feb->end, utc(2024, 3, 1)); // leap year: the 29th is inside

    const auto current = reports::month_span(std::nullopt, now, kUtc);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->begin, utc(2024, 5, 1));
    EXPECT_EQ(current->end, utc(2024, 6, 1));

    const auto dec = reports::month_span("Dec", now, kUtc);
    ASSERT_TRUE(dec);
    EXPECT_EQ(dec->end, utc(2025, 1, 1));
}

TEST(MonthSpan, FollowsTheZoneAndItsYear) {
    // 20:00 UTC on 31 December is already 1 January at +05:30: the current year is the new one.
    const TimePoint now = utc(2025, 12, 31, 20);
    const auto current = reports::month_span(std::nullopt, now, kIndia);
    ASSERT_TRUE(current);
    // Local 1 January 2026 begins at 18:30 UTC on 31 December 2025.
    EXPECT_EQ(current->begin, utc(2025, 12, 31, 18, 30));
    EXPECT_EQ(current->end, utc(2026, 1, 31, 18, 30));
    // A named month is taken from the local year, so "Mar" means March 2026 here, beginning 18:30
    // UTC on 28 February.
    EXPECT_EQ(reports::month_span("Mar", now, kIndia)->begin, utc(2026, 2, 28, 18, 30));
}

TEST(MonthSpan, RefusesUnknownNames) {
    // Only the exact three-letter, first-letter-capital names are accepted; full names, other
    // cases and empty text are refused.
    for (const char* name : {"jan", "January", "", "Foo", "JAN"}) {
        EXPECT_FALSE(reports::month_span(std::string_view{name}, utc(2026, 5, 1), kUtc)) << name;
        EXPECT_FALSE(reports::month_from_name(name)) << name;
    }
    EXPECT_EQ(reports::month_from_name("Sep"), 9u);
    EXPECT_EQ(reports::month_name(12), "Dec");
}

// Today's revenue is 236.25 + 10 = 246.25. The pending order counts toward todayOrders (3) but not
// revenue, and 23:59 on the 13th falls on the previous day.
TEST(Dashboard, TodaysFiguresCountOnlyTodayAndRevenueOnlyCompleted) {
    const TimePoint now = utc(2026, 5, 14, 15);
    const std::vector<ReportOrder> orders = {
        completed(utc(2026, 5, 14, 9), 236.25),
        pending(utc(2026, 5, 14, 12), 100),
        completed(utc(2026, 5, 13, 23, 59), 500), // yesterday
        completed(utc(2026, 5, 14, 0, 0), 10),
    };
    const json figures = reports::dashboard_figures(orders, 7, now, kUtc);
    EXPECT_DOUBLE_EQ(figures["todayRevenue"].get<double>(), 246.25);
    EXPECT_EQ(figures["todayOrders"], 3);
    EXPECT_EQ(figures["totalTables"], 7);

    const json& recent = figures["recentOrders"];
    ASSERT_EQ(recent.size(), 3u);
    // Recent orders are sorted newest first: the 12:00 pending order, then 09:00, then 00:00.
    EXPECT_EQ(recent[0]["id"], orders[1].id); // newest first
    EXPECT_EQ(recent[0]["status"], "PENDING");
    EXPECT_EQ(recent[1]["id"], orders[0].id);
    EXPECT_EQ(recent[1]["time"], "2026-05-14T09:00:00.000Z");
    EXPECT_EQ(recent[1]["tableNumber"], "T1");
    EXPECT_DOUBLE_EQ(recent[1]["totalAmount"].get<double>(), 236.25);
    EXPECT_EQ(recent[2]["id"], orders[3].id);
}

TEST(Dashboard, EmptyFiguresAndTheRecentLimit) {
    const TimePoint now = utc(2026, 5, 14, 23);
    // With no orders every figure is zero, revenue is still written as a double, and recentOrders
    // is an empty array.
    const json empty = reports::dashboard_figures({}, 0, now, kUtc);
    EXPECT_EQ(empty, json::parse(R"({"todayRevenue":0.0,"todayOrders":0,"totalTables":0,
                                     "recentOrders":[]})"));

    std::vector<ReportOrder> many;
    for (int i = 0; i < 15; ++i) {
        many.push_back(completed(utc(2026, 5, 14, i), 1));
    }
    const json figures = reports::dashboard_figures(many, 3, now, kUtc);
    // todayOrders counts all 15 orders, while the recent list is capped at kRecentOrderLimit,
    // starting with hour 14, the newest.
    EXPECT_EQ(figures["todayOrders"], 15);
    ASSERT_EQ(figures["recentOrders"].size(), reports::kRecentOrderLimit);
    EXPECT_EQ(figures["recentOrders"][0]["id"], many[14].id);
}

// 23:30 UTC on the 13th is 05:00 on the 14th at +05:30, so it counts as today only in the Indian
// zone.
TEST(Dashboard, TheZoneDecidesWhichDayAnOrderBelongsTo) {
    // 23:30 UTC on the 13th is 05:00 on the 14th at +05:30.
    const std::vector<ReportOrder> orders = {completed(utc(2026, 5, 13, 23, 30), 80)};
    const TimePoint now = utc(2026, 5, 14, 6);
    EXPECT_DOUBLE_EQ(
        reports::dashboard_figures(orders, 1, now, kIndia)["todayRevenue"].get<double>(), 80);
    EXPECT_DOUBLE_EQ(reports::dashboard_figures(orders, 1, now, kUtc)["todayRevenue"].get<double>(),
                     0);
    // At 19:00 UTC on the 14th it is the 15th at +05:30: the order is no longer today's.
    EXPECT_EQ(reports::dashboard_figures(orders, 1, utc(2026, 5, 14, 19), kIndia)["todayOrders"],
              0);
}

// Hours are local: the 80 order at 05:00 lands in bucket 5 and the 20 order at 08:59 in bucket 8.
// The pending 999 is left out, giving 100 over 2 orders, an average of 50.
TEST(Detailed, TodayHasTwentyFourHoursInLocalTime) {
    const TimePoint now = utc(2026, 5, 14, 6);
    const std::vector<ReportOrder> orders = {
        completed(utc(2026, 5, 13, 23, 30), 80), // 05:00 at +05:30
        completed(utc(2026, 5, 14, 3, 29), 20),  // 08:59 at +05:30
        pending(utc(2026, 5, 14, 3, 40), 999),
    };
    const json report =
        reports::detailed_analytics(Timeframe::today, sales_days_of(orders, kIndia), now, kIndia);
    const json& sales = report["salesData"];
    ASSERT_EQ(sales.size(), 24u);
    EXPECT_EQ(sales[0]["name"], "00:00");
    EXPECT_EQ(sales[23]["name"], "23:00");
    EXPECT_DOUBLE_EQ(sales[5]["total"].get<double>(), 80);
    EXPECT_DOUBLE_EQ(sales[8]["total"].get<double>(), 20);
    EXPECT_DOUBLE_EQ(sales[9]["total"].get<double>(), 0);
    EXPECT_EQ(report["overview"]["totalOrders"], 2);
    EXPECT_DOUBLE_EQ(report["overview"]["totalRevenue"].get<double>(), 100);
    EXPECT_DOUBLE_EQ(report["overview"]["avgOrderValue"].get<double>(), 50);
    EXPECT_EQ(report["overview"]["newCustomers"], 0);
}

// Seven days run from Friday 8 May to Thursday 14 May, oldest first, labelled by weekday, with
// empty days at 0. Revenue is 30 + 11 = 41.
TEST(Detailed, DailyTimeframesEndTodayWithZeroDays) {
    const TimePoint now = utc(2026, 5, 14, 12); // a Thursday
    const std::vector<ReportOrder> orders = {
        completed(utc(2026, 5, 8, 10), 30),  // Friday, first of the 7 days
        completed(utc(2026, 5, 7, 10), 70),  // one day too early for 7 days
        completed(utc(2026, 4, 15, 10), 5),  // first of the 30 days
        completed(utc(2026, 4, 14, 10), 9),  // one day too early for 30 days
        completed(utc(2026, 5, 14, 11), 11), // today
    };

    const json week =
        reports::detailed_analytics(Timeframe::last_7_days, sales_days_of(orders, kUtc), now, kUtc);
    EXPECT_EQ(labels(week["salesData"], "name"),
              (std::vector<std::string>{"Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Thu"}));
    EXPECT_DOUBLE_EQ(week["salesData"][0]["total"].get<double>(), 30);
    EXPECT_DOUBLE_EQ(week["salesData"][1]["total"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(week["salesData"][6]["total"].get<double>(), 11);
    EXPECT_DOUBLE_EQ(week["overview"]["totalRevenue"].get<double>(), 41);

    // Thirty days run from 15 April to 14 May, labelled "day Mon". The 9 on 14 April is excluded,
    // leaving 4 orders.
    const json thirty = reports::detailed_analytics(Timeframe::last_30_days,
                                                    sales_days_of(orders, kUtc), now, kUtc);
    const json& days30 = thirty["salesData"];
    ASSERT_EQ(days30.size(), 30u);
    EXPECT_EQ(days30[0]["name"], "15 Apr");
    EXPECT_EQ(days30[29]["name"], "14 May");
    EXPECT_DOUBLE_EQ(days30[0]["total"].get<double>(), 5);
    EXPECT_EQ(thirty["overview"]["totalOrders"], 4);

    // The month period runs from day 1 to today with bare day numbers. Revenue is 30 + 70 + 11 =
    // 111.
    const json month =
        reports::detailed_analytics(Timeframe::month, sales_days_of(orders, kUtc), now, kUtc);
    const json& days_of_month = month["salesData"];
    ASSERT_EQ(days_of_month.size(), 14u);
    EXPECT_EQ(days_of_month[0]["name"], "1");
    EXPECT_EQ(days_of_month[13]["name"], "14");
    EXPECT_DOUBLE_EQ(point_named(days_of_month, "7")["total"].get<double>(), 70);
    EXPECT_DOUBLE_EQ(month["overview"]["totalRevenue"].get<double>(), 111);
}

// Months run from January to the current month, March. The order on 31 December 2025 and the
// pending order are both left out, leaving 2 orders.
TEST(Detailed, YearRunsFromJanuaryToTheCurrentMonth) {
    const TimePoint now = utc(2026, 3, 10);
    const std::vector<ReportOrder> orders = {
        completed(utc(2026, 1, 1, 0, 0), 100),
        completed(utc(2026, 3, 9), 50),
        completed(utc(2025, 12, 31, 23, 59), 1000), // last year
        pending(utc(2026, 2, 2), 77),
    };
    const json report =
        reports::detailed_analytics(Timeframe::year, sales_days_of(orders, kUtc), now, kUtc);
    const json expected = json::parse(R"([{"name":"Jan","total":100.0},{"name":"Feb","total":0.0},
                                          {"name":"Mar","total":50.0}])");
    EXPECT_EQ(report["salesData"], expected);
    EXPECT_EQ(report["overview"]["totalOrders"], 2);
}

// The week from 27 December to 2 January puts 31 December at index 4, and the order on the 26th
// falls just outside.
TEST(Detailed, SevenDaysCrossTheYearBoundary) {
    const TimePoint now = utc(2026, 1, 2, 8);
    const std::vector<ReportOrder> orders = {completed(utc(2025, 12, 31, 20), 40),
                                             completed(utc(2025, 12, 26, 20), 1)};
    const json week =
        reports::detailed_analytics(Timeframe::last_7_days, sales_days_of(orders, kUtc), now, kUtc);
    EXPECT_EQ(week["salesData"].size(), 7u);
    EXPECT_DOUBLE_EQ(week["overview"]["totalRevenue"].get<double>(), 40);
    EXPECT_DOUBLE_EQ(week["salesData"][4]["total"].get<double>(), 40); // Wed 31 Dec
    // Early January gives a single January point. With no orders, the average is 0 rather than a
    // division by zero.
    const json year =
        reports::detailed_analytics(Timeframe::year, sales_days_of(orders, kUtc), now, kUtc);
    EXPECT_EQ(year["salesData"], json::parse(R"([{"name":"Jan","total":0.0}])"));
    EXPECT_EQ(year["overview"]["avgOrderValue"], 0.0);
}

// Each line adds quantity times price to its category, so two drinks at 5 make 10. Only completed
// orders in the period count, and a category with no sales is not listed.
TEST(Detailed, CategorySharesAreRoundedPercentagesOfItemSales) {
    const TimePoint now = utc(2026, 5, 14, 12);
    const std::vector<ReportOrder> orders = {
        completed(utc(2026, 5, 14, 9), 0,
                  {{"Mains", 1, 70}, {"Drinks", 2, 5}, {"Sweets", 1, 12.5}}),
        completed(utc(2026, 5, 13, 9), 0, {{"Drinks", 1, 7.5}}),
        completed(utc(2026, 5, 13, 9), 0, {{"", 1, 0}}),
        pending(utc(2026, 5, 14, 10), 0, {{"Sweets", 10, 100}}),
    };
    // Mains 70, Drinks 17.5, Sweets 12.5 of 100.
    const json shares =
        reports::detailed_analytics(Timeframe::last_7_days, sales_days_of(orders, kUtc), now, kUtc);
    // Shares are rounded percentages listed largest first: 17.5 rounds to 18 and 12.5 to 13.
    const json expected = json::parse(R"([{"name":"Mains","value":70},{"name":"Drinks","value":18},
                                          {"name":"Sweets","value":13}])");
    EXPECT_EQ(shares["categoryData"], expected);

    // Only today's lines: 70 / 10 / 12.5 of 92.5 → 75.68 / 10.81 / 13.51.
    const json today =
        reports::detailed_analytics(Timeframe::today, sales_days_of(orders, kUtc), now, kUtc);
    EXPECT_EQ(today["categoryData"], json::parse(R"([{"name":"Mains","value":76},
                                                    {"name":"Sweets","value":14},
                                                    {"name":"Drinks","value":11}])"));

    // A line with an empty category is reported as "Uncategorized". A zero-value line adds no
    // entry.
    const std::vector<ReportOrder> unnamed = {
        completed(utc(2026, 5, 14, 9), 0, {{"", 1, 30}, {"Free", 1, 0}})};
    EXPECT_EQ(reports::detailed_analytics(Timeframe::today, sales_days_of(unnamed, kUtc), now,
                                          kUtc)["categoryData"],
              json::parse(R"([{"name":"Uncategorized","value":100}])"));

    // With no sales days there are no categories, but the today chart still has all 24 hours.
    const json nothing = reports::detailed_analytics(Timeframe::today, {}, now, kUtc);
    EXPECT_EQ(nothing["categoryData"], json::array());
    EXPECT_EQ(nothing["salesData"].size(), 24u);
}

// Which orders count (paid, this local month, this restaurant) is the database's sum; see the
// network figures test over HTTP.
TEST(Global, EveryRestaurantAppearsInOrderAndTheNetworkIsTheirSum) {
    // The breakdown repeats every entry in input order, including the second r1. The overview,
    // however, totals 250 and 2, so the repeated r1 is not added twice.
    const std::vector<reports::RestaurantSales> sales = {
        {"r1", "Spice Route", 250, 2}, {"r2", "Quiet Corner", 0, 0}, {"r1", "Spice Route", 250, 2}};
    const json expected = json::parse(R"({
        "overview": {"totalRevenue": 250.0, "totalOrders": 2},
        "restaurantBreakdown": [
            {"id": "r1", "name": "Spice Route", "totalRevenue": 250.0, "orderCount": 2},
            {"id": "r2", "name": "Quiet Corner", "totalRevenue": 0.0, "orderCount": 0},
            {"id": "r1", "name": "Spice Route", "totalRevenue": 250.0, "orderCount": 2}]})");
    EXPECT_EQ(reports::global_analytics(sales), expected);
    // An empty input gives a zeroed overview and an empty breakdown.
    EXPECT_EQ(reports::global_analytics({}),
              json::parse(
                  R"({"overview":{"totalRevenue":0.0,"totalOrders":0},"restaurantBreakdown":[]})"));
}

// April 2026 starts on a Wednesday, so the calendar opens with two March cells labelled with their
// month, giving 32 cells. Cell k holds April k - 1, so cell 12 is 11 April, after now and empty.
// The pending order on the 30th adds neither revenue nor an order.
TEST(Explorer, CalendarStartsOnTheMondayBeforeTheFirst) {
    // April 2026 begins on a Wednesday.
    const TimePoint now = utc(2026, 4, 10, 12);
    const std::vector<ReportOrder> orders = {
        completed(utc(2026, 3, 31, 10), 15), // Tuesday before the 1st
        completed(utc(2026, 4, 30, 10), 25),
        completed(utc(2026, 4, 30, 11), 5),
        pending(utc(2026, 4, 30, 12), 500),
    };
    const json report = reports::explorer_analytics(orders, now, kUtc);
    const json& calendar = report["calendarData"];
    ASSERT_EQ(calendar.size(), 32u); // two leading days + 30
    EXPECT_EQ(calendar[0]["day"], "30 Mar");
    EXPECT_EQ(calendar[1]["day"], "31 Mar");
    EXPECT_EQ(calendar[2]["day"], "1");
    EXPECT_EQ(calendar[31]["day"], "30");
    EXPECT_DOUBLE_EQ(calendar[1]["revenue"].get<double>(), 15);
    EXPECT_EQ(calendar[31]["orders"], 2);
    EXPECT_DOUBLE_EQ(calendar[31]["revenue"].get<double>(), 30);
    EXPECT_EQ(calendar[12]["orders"], 0); // a future day
    const std::vector<std::string> days = labels(calendar, "day");
    // The month suffix on leading cells keeps every label distinct from April's bare day numbers.
    EXPECT_EQ(std::set<std::string>(days.begin(), days.end()).size(), days.size());
}

// When the month starts on a Monday there are no leading cells, so cell 0 is day 1 with zero
// revenue and orders.
TEST(Explorer, MonthStartingOnMondayHasNoLeadingCells) {
    const json report = reports::explorer_analytics({}, utc(2026, 6, 3), kUtc); // 1 June: Monday
    const json& calendar = report["calendarData"];
    ASSERT_EQ(calendar.size(), 30u);
    EXPECT_EQ(calendar[0], json::parse(R"({"day":"1","revenue":0.0,"orders":0})"));
}

// The ledger always lists all 12 months of the local year. 20:00 UTC on 31 December 2025 is 1
// January at +05:30, so its 40 goes to January. The all-time total 10 + 40 + 1000 = 1050 leaves
// out only the pending order.
TEST(Explorer, YearlyLedgerAndAllTimeTotal) {
    const TimePoint now = utc(2026, 2, 10);
    const std::vector<ReportOrder> orders = {
        completed(utc(2026, 2, 1), 10),
        completed(utc(2025, 12, 31, 20), 40), // 1 January 2026 at +05:30
        completed(utc(2024, 7, 1), 1000),
        pending(utc(2026, 2, 2), 300),
    };
    const json report = reports::explorer_analytics(orders, now, kIndia);
    const json& yearly = report["yearlyData"];
    EXPECT_EQ(labels(yearly, "name"),
              (std::vector<std::string>{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug",
                                        "Sep", "Oct", "Nov", "Dec"}));
    EXPECT_DOUBLE_EQ(yearly[0]["total"].get<double>(), 40);
    EXPECT_DOUBLE_EQ(yearly[1]["total"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(yearly[6]["total"].get<double>(), 0); // July 2024 is another year
    EXPECT_DOUBLE_EQ(report["stats"]["totalRevenue"].get<double>(), 1050);
}

// 23:30 UTC on 4 June is 05:00 on 5 June at +05:30, so the zone decides which calendar cell gets
// the 80.
TEST(Explorer, TheZoneMovesALateOrderToTheNextDay) {
    const std::vector<ReportOrder> orders = {completed(utc(2026, 6, 4, 23, 30), 80)};
    const TimePoint now = utc(2026, 6, 10);
    const json india = reports::explorer_analytics(orders, now, kIndia)["calendarData"];
    EXPECT_DOUBLE_EQ(point_named(india, "5", "day")["revenue"].get<double>(), 80);
    EXPECT_DOUBLE_EQ(point_named(india, "4", "day")["revenue"].get<double>(), 0);
    const json plain = reports::explorer_analytics(orders, now, kUtc)["calendarData"];
    EXPECT_DOUBLE_EQ(point_named(plain, "4", "day")["revenue"].get<double>(), 80);
}

} // namespace
