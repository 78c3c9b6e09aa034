#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace plovani::testing;
using namespace std::chrono;

namespace {

const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

class Reports : public ::testing::Test {
  protected:
    TestService svc;
    DemoWorld w{svc};
    year_month_day today{floor<days>(system_clock::now())};
    unsigned month_now = static_cast<unsigned>(today.month());

    // An order of Veg Biryani × quantity (final amount 105 × quantity), paid unless told not to.
    std::string order(int table, int quantity, bool paid = true) {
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
    void move_to(const std::string& id, const std::string& iso) {
        svc.db().exec("UPDATE orders SET created_at = '" + iso + "' WHERE id = '" + id + "'");
    }
    std::string iso_of(year_month_day d) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT12:00:00.000Z", static_cast<int>(d.year()),
                      static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
        return buf;
    }
};

TEST_F(Reports, FiguresCountPaidOrdersInTheirPeriods) {
    order(0, 1);                               // today, paid: 105
    order(1, 2, false);                        // today, open: not revenue
    const std::string last_year = order(2, 4); // 420, a year ago
    move_to(last_year, iso_of(today - years{1}));
    std::string january;
    if (month_now != 1) {
        january = order(3, 3); // 315 in January of this year
        move_to(january, iso_of(year_month_day{today.year(), January, day{10}}));
    }
    const double this_year = month_now != 1 ? 105 + 315 : 105;

    auto dash = svc.call("GET", "/api/restaurants/" + w.rid + "/analytics", w.admin_token);
    ASSERT_EQ(dash.status, 200) << dash.raw;
    EXPECT_DOUBLE_EQ(dash.body["todayRevenue"], 105);
    EXPECT_EQ(dash.body["todayOrders"], 2);
    EXPECT_EQ(dash.body["totalTables"], 8);
    EXPECT_EQ(dash.body["recentOrders"].size(), 2u);

    auto year = svc.call("GET", "/api/restaurants/" + w.rid + "/analytics/detailed?timeframe=year",
                         w.admin_token);
    ASSERT_EQ(year.status, 200) << year.raw;
    EXPECT_EQ(year.body["timeframe"], "year");
    EXPECT_DOUBLE_EQ(year.body["overview"]["totalRevenue"], this_year);
    EXPECT_EQ(year.body["salesData"].size(), month_now);
    EXPECT_EQ(year.body["categoryData"][0]["name"], "Mains");

    auto explorer = svc.call("GET", "/api/restaurants/" + w.rid + "/explorer", w.super_token);
    ASSERT_EQ(explorer.status, 200) << explorer.raw;
    EXPECT_DOUBLE_EQ(explorer.body["stats"]["totalRevenue"], this_year + 420);
    const auto& months = explorer.body["yearlyData"];
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(months[0]["name"], "Jan");
    EXPECT_DOUBLE_EQ(months[month_now - 1]["total"], 105);
    if (month_now != 1) {
        EXPECT_DOUBLE_EQ(months[0]["total"], 315);
    }
    EXPECT_GE(explorer.body["calendarData"].size(), 28u);

    auto global = svc.call("GET", "/api/restaurants/analytics/global", w.super_token);
    ASSERT_EQ(global.status, 200) << global.raw;
    ASSERT_EQ(global.body["restaurantBreakdown"].size(), 2u);
    EXPECT_DOUBLE_EQ(global.body["restaurantBreakdown"][0]["totalRevenue"], 105);
    EXPECT_EQ(global.body["restaurantBreakdown"][1]["orderCount"], 0);
    EXPECT_EQ(global.body["restaurantBreakdown"][1]["name"], "Second Venue");
}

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
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM order_items"), 1);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM dining_tables WHERE status = 'OCCUPIED' "
                        "OR current_order_id IS NOT NULL"),
              0);
    // Without a month, the current one goes; last year's order stays.
    order(3, 1);
    ASSERT_EQ(
        svc.call("DELETE", "/api/restaurants/" + w.rid + "/monthly-data", w.super_token).status,
        200);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM orders"), 1);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM orders WHERE id = '" + old + "'"), 1);
}

} // namespace
