/*
 * End-to-end tests of the report endpoints. Orders are created and paid through the API, then
 * their created_at is rewritten in the database so each order falls on a chosen date. Reports runs
 * the service at its default settings and checks the dashboard, detailed analytics, explorer,
 * global breakdown and monthly purge against those orders. SalesRule runs the service at +05:30
 * and checks that the dashboard, the detailed analytics and the GET /orders date filter count the
 * same paid orders. It places orders on the first and last millisecond of local days to test the
 * boundaries.
 */
#include "support/test_service.hpp"
#include "util/time.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace plovani::testing;
using namespace std::chrono;

namespace {

// Indexed by month_now - 1 to build the month query parameter of the purge endpoint, so the
// three-letter names and their order must match what the service parses.
const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

class Reports : public ::testing::Test {
  protected:
    // Declared before w because w is built from svc, and members are initialised in declaration
    // order.
    TestService svc;
    DemoWorld w{svc};
    // Today's UTC date, because system_clock::now() floored to days gives the UTC calendar day.
    year_month_day today{floor<days>(system_clock::now())};
    // Runs 1 to 12 and is used both as a month count and, minus one, as an index.
    unsigned month_now = static_cast<unsigned>(today.month());

    // An order of Veg Biryani × quantity (final amount 105 × quantity), paid unless told not to.
    std::string order(int table, int quantity, bool paid = true) {
        // The response id is the only handle on the order, so later payment, backdating and id
        // checks all depend on it.
        auto a = svc.call(
            "POST", "/api/orders", w.staff_token,
            {{"tableId", w.table(table)},
             {"items", {{{"menuItemId", w.item("Veg Biryani")}, {"quantity", quantity}}}}});
        const std::string id = a.body["id"];
        if (paid) {
            svc.call("POST", "/api/orders/" + id + "/complete-payment", w.staff_token,
                     {{"paymentMethod", "CASH"}});
        }
        return id;
    }
    // Moves only the order's timestamp; its status and payment stay, so a paid order stays revenue
    // in whatever period it lands in.
    void move_to(const std::string& id, const std::string& iso) {
        svc.db().exec("UPDATE orders SET created_at = '" + iso + "' WHERE id = '" + id + "'");
    }
    // Noon keeps the instant well away from either midnight, so a small zone offset still leaves
    // the order on the intended date.
    std::string iso_of(year_month_day d) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT12:00:00.000Z", static_cast<int>(d.year()),
                      static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
        return buf;
    }
};

// Expected figures: today has 105 paid plus one open order, and a 420 order sits a year back.
// Outside January, a 315 order also sits on 10 January.
TEST_F(Reports, FiguresCountPaidOrdersInTheirPeriods) {
    order(0, 1);                               // today, paid: 105
    order(1, 2, false);                        // today, open: not revenue
    const std::string last_year = order(2, 4); // 420, a year ago
    move_to(last_year, iso_of(today - years{1}));
    std::string january;
    // In January the 10 January order would land in the current month and change this month's
    // figures, so it is skipped.
    if (month_now != 1) {
        january = order(3, 3); // 315 in January of this year
        move_to(january, iso_of(year_month_day{today.year(), January, day{10}}));
    }
    // For example, in May this is 105 + 315 = 420; in January it is 105 alone.
    const double this_year = month_now != 1 ? 105 + 315 : 105;

    auto dash = svc.call("GET", "/api/restaurants/" + w.rid + "/analytics", w.admin_token);
    ASSERT_EQ(dash.status, 200) << dash.raw;
    EXPECT_DOUBLE_EQ(dash.body["todayRevenue"], 105);
    // The open order counts as an order but not as revenue, so this is 2 while todayRevenue stays
    // 105.
    EXPECT_EQ(dash.body["todayOrders"], 2);
    EXPECT_EQ(dash.body["totalTables"], 8);
    EXPECT_EQ(dash.body["recentOrders"].size(), 2u);

    auto year = svc.call("GET", "/api/restaurants/" + w.rid + "/analytics/detailed?timeframe=year",
                         w.admin_token);
    ASSERT_EQ(year.status, 200) << year.raw;
    EXPECT_EQ(year.body["timeframe"], "year");
    EXPECT_DOUBLE_EQ(year.body["overview"]["totalRevenue"], this_year);
    // One point per month from January through the current month, so in May there are 5.
    EXPECT_EQ(year.body["salesData"].size(), month_now);
    // Veg Biryani is the only item sold, so its category is the only one that can lead.
    EXPECT_EQ(year.body["categoryData"][0]["name"], "Mains");

    auto explorer = svc.call("GET", "/api/restaurants/" + w.rid + "/explorer", w.super_token);
    ASSERT_EQ(explorer.status, 200) << explorer.raw;
    // The explorer total spans all time, so last year's 420 is added to this year's revenue.
    EXPECT_DOUBLE_EQ(explorer.body["stats"]["totalRevenue"], this_year + 420);
    const auto& months = explorer.body["yearlyData"];
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(months[0]["name"], "Jan");
    // Today's order lands in the current month's slot. In January the same slot also holds the
    // January figure, so the next check is skipped then.
    EXPECT_DOUBLE_EQ(months[month_now - 1]["total"], 105);
    if (month_now != 1) {
        EXPECT_DOUBLE_EQ(months[0]["total"], 315);
    }
    // The calendar holds every day of the month plus any leading days, so it never has fewer than
    // 28 cells.
    EXPECT_GE(explorer.body["calendarData"].size(), 28u);

    auto global = svc.call("GET", "/api/restaurants/analytics/global", w.super_token);
    ASSERT_EQ(global.status, 200) << global.raw;
    // The global view counts only paid orders of the current month. That leaves 105 for the first
    // restaurant and none for the second.
    ASSERT_EQ(global.body["restaurantBreakdown"].size(), 2u);
    EXPECT_DOUBLE_EQ(global.body["restaurantBreakdown"][0]["totalRevenue"], 105);
    EXPECT_EQ(global.body["restaurantBreakdown"][1]["orderCount"], 0);
    EXPECT_EQ(global.body["restaurantBreakdown"][1]["name"], "Second Venue");
}

// The purge removes all of the current month's orders, paid or open, and must clear the table
// occupied by the open order. Last year's order is outside the month and stays.
TEST_F(Reports, MonthlyPurgeDeletesThatMonthAndFreesItsTables) {
    order(0, 1);
    const std::string open = order(1, 1, false);
    const std::string old = order(2, 1);
    move_to(old, iso_of(today - years{1}));

    auto purge = svc.call(
        "DELETE", "/api/restaurants/" + w.rid + "/monthly-data?month=" + kMonths[month_now - 1],
        w.super_token);
    ASSERT_EQ(purge.status, 200) << purge.raw;
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM orders"), 1);
    // The one surviving item line belongs to last year's order, so the purge removed the month's
    // item lines along with their orders.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM order_items"), 1);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM dining_tables WHERE status = 'OCCUPIED' "
                        "OR current_order_id IS NOT NULL"),
              0);
    // Without a month, the current one goes; last year's order stays.
    order(3, 1);
    // Without a month parameter the purge targets the current month, so only the order from a year
    // ago remains afterwards.
    ASSERT_EQ(
        svc.call("DELETE", "/api/restaurants/" + w.rid + "/monthly-data", w.super_token).status,
        200);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM orders"), 1);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM orders WHERE id = '" + old + "'"), 1);
}

// One rule behind the dashboard, the detailed analytics and the GET /orders date filter:
// revenue is the final amount of paid orders, days are local days of the service's zone, and
// a filter's end date is included up to its last millisecond.
class SalesRule : public ::testing::Test {
  protected:
    // An offset of 330 minutes is +05:30, so local midnight falls at 18:30 UTC of the previous
    // day.
    static plovani::http::ServiceConfig india() {
        plovani::http::ServiceConfig config;
        config.utc_offset_minutes = 330;
        return config;
    }
    TestService svc{india()};
    DemoWorld w{svc};
    // Shifting now by the offset before flooring gives the local calendar date. For example, 20:00
    // UTC is already the next day at +05:30.
    sys_days local_today = floor<days>(system_clock::now() + minutes{330});
    // Each order takes the next table index, so no two orders in a test share a table.
    int next_table = 0;

    // Veg Biryani × quantity (final amount 105 × quantity) placed at a local time.
    std::string order_at(sys_days day, milliseconds time_of_day, int quantity, bool paid = true) {
        auto a = svc.call(
            "POST", "/api/orders", w.staff_token,
            {{"tableId", w.table(next_table++)},
             {"items", {{{"menuItemId", w.item("Veg Biryani")}, {"quantity", quantity}}}}});
        const std::string id = a.body["id"];
        if (paid) {
            svc.call("POST", "/api/orders/" + id + "/complete-payment", w.staff_token,
                     {{"paymentMethod", "CASH"}});
        }
        // Turns a local day and time into UTC by subtracting the offset. For example, local 00:00
        // on the 14th becomes 18:30 UTC on the 13th.
        const auto utc = sys_time<milliseconds>{day} + time_of_day - minutes{330};
        svc.db().exec("UPDATE orders SET created_at = '" + plovani::iso_utc(utc) +
                      "' WHERE id = '" + id + "'");
        return id;
    }
    // Formats a date as YYYY-MM-DD for the startDate and endDate query parameters.
    static std::string date(sys_days day) {
        const year_month_day ymd{day};
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        return buf;
    }
    json orders_between(sys_days first, sys_days last) {
        auto a = svc.call("GET",
                          "/api/orders?restaurantId=" + w.rid + "&startDate=" + date(first) +
                              "&endDate=" + date(last),
                          w.admin_token);
        // EXPECT rather than ASSERT, because a helper returning a value cannot use ASSERT; a bad
        // status still fails the test.
        EXPECT_EQ(a.status, 200) << a.raw;
        return a.body;
    }
    // Applies the same revenue rule as the service to a listing: only COMPLETED orders add their
    // finalAmount.
    static double paid_revenue(const json& orders) {
        double sum = 0;
        for (const json& o : orders) {
            if (o["status"] == "COMPLETED")
                sum += o["finalAmount"].get<double>();
        }
        return sum;
    }
    json detailed(const std::string& timeframe) {
        auto a = svc.call(
            "GET", "/api/restaurants/" + w.rid + "/analytics/detailed?timeframe=" + timeframe,
            w.admin_token);
        EXPECT_EQ(a.status, 200) << a.raw;
        return a.body;
    }
};

// Orders sit on the first and last millisecond of each period's edge days, with their amounts
// noted beside them. A mistake at any boundary shifts one of the sums.
TEST_F(SalesRule, DashboardAnalyticsAndOrderFilterAgreeOnEveryBoundary) {
    constexpr milliseconds kFirstInstant{0};
    constexpr milliseconds kLastInstant = days{1} - milliseconds{1};
    order_at(local_today, kFirstInstant, 1);             // 105, today
    order_at(local_today, kLastInstant, 2);              // 210, today
    order_at(local_today, hours{12}, 32, false);         // open: counted, never revenue
    order_at(local_today - days{1}, kLastInstant, 4);    // 420, yesterday
    order_at(local_today - days{6}, kFirstInstant, 8);   // 840, first day of 7days
    order_at(local_today - days{7}, kLastInstant, 16);   // 1680, only in 30days
    order_at(local_today - days{29}, kFirstInstant, 64); // 6720, first day of 30days
    order_at(local_today - days{30}, kLastInstant, 128); // outside every period

    auto dash = svc.call("GET", "/api/restaurants/" + w.rid + "/analytics", w.admin_token);
    ASSERT_EQ(dash.status, 200) << dash.raw;
    const json today_orders = orders_between(local_today, local_today);
    // The filter lists open orders too, so today has 3 orders though only 2 are paid.
    EXPECT_EQ(today_orders.size(), 3u) << today_orders.dump(2);
    EXPECT_DOUBLE_EQ(dash.body["todayRevenue"], 315);
    EXPECT_DOUBLE_EQ(paid_revenue(today_orders), 315);
    EXPECT_EQ(dash.body["todayOrders"], today_orders.size());

    const json today = detailed("today");
    EXPECT_DOUBLE_EQ(today["overview"]["totalRevenue"], 315);
    // The detailed overview counts paid orders only, unlike todayOrders on the dashboard.
    EXPECT_EQ(today["overview"]["totalOrders"], 2);
    // Hourly buckets use local time: 00:00:00.000 falls in bucket 0 and 23:59:59.999 in bucket 23.
    EXPECT_DOUBLE_EQ(today["salesData"][0]["total"], 105);
    EXPECT_DOUBLE_EQ(today["salesData"][23]["total"], 210);

    // A revenue of -1 marks periods whose contents depend on the current date, so only agreement
    // with the listing is checked for them.
    struct Period {
        const char* timeframe;
        sys_days first;
        double revenue;
        int paid_orders;
    };
    const year_month_day ymd{local_today};
    for (const Period& p : {
             // For 7days, 315 + 420 + 840 = 1575 from 4 paid orders. For 30days, adding 1680 and
             // 6720 gives 9975 from 6 paid orders.
             Period{"7days", local_today - days{6}, 315 + 420 + 840, 4},
             Period{"30days", local_today - days{29}, 315 + 420 + 840 + 1680 + 6720, 6},
             Period{"month", sys_days{ymd.year() / ymd.month() / 1}, -1, -1},
             Period{"year", sys_days{ymd.year() / January / 1}, -1, -1},
         }) {
        SCOPED_TRACE(p.timeframe);
        const json figures = detailed(p.timeframe);
        const json listed = orders_between(p.first, local_today);
        const double listed_revenue = paid_revenue(listed);
        EXPECT_DOUBLE_EQ(figures["overview"]["totalRevenue"].get<double>(), listed_revenue);
        if (p.revenue >= 0) {
            EXPECT_DOUBLE_EQ(listed_revenue, p.revenue);
            EXPECT_EQ(figures["overview"]["totalOrders"], p.paid_orders);
        }
        // The chart points must sum to the overview revenue, so no counted order can fall outside
        // every bucket.
        double drawn = 0;
        for (const json& point : figures["salesData"])
            drawn += point["total"].get<double>();
        EXPECT_DOUBLE_EQ(drawn, listed_revenue);
    }
}

// Yesterday's last millisecond and today's first are one millisecond apart. Each single-day filter
// must return exactly its own order.
TEST_F(SalesRule, TheFilterEndDateIncludesItsWholeLocalDay) {
    const std::string last = order_at(local_today - days{1}, days{1} - milliseconds{1}, 1);
    const std::string next = order_at(local_today, milliseconds{0}, 1);
    const json through_yesterday = orders_between(local_today - days{1}, local_today - days{1});
    ASSERT_EQ(through_yesterday.size(), 1u) << through_yesterday.dump(2);
    EXPECT_EQ(through_yesterday[0]["id"], last);
    const json from_today = orders_between(local_today, local_today);
    ASSERT_EQ(from_today.size(), 1u) << from_today.dump(2);
    EXPECT_EQ(from_today[0]["id"], next);
}

} // namespace
