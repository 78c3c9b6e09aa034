// The network's calls over HTTP in a zone east of UTC: the network figures, and the two most
// destructive calls, monthly purge and restaurant deletion, each of which takes exactly its own
// rows, frees the tables it empties and leaves every other month and restaurant as it was.
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>

using namespace plovani::testing;
using namespace std::chrono;

namespace {

constexpr int kOffsetMinutes = 330; // +05:30: local midnight is 18:30 UTC the day before

// Formats a minute-precision UTC time as the text stored in created_at: seconds and milliseconds
// are zero, with a Z suffix.
std::string iso(sys_time<minutes> t) {
    const sys_days d = floor<days>(t);
    const year_month_day ymd{d};
    const hh_mm_ss hms{t - d};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:00.000Z", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()));
    return buf;
}

// A local wall-clock time of the service's zone as the UTC text stored in created_at.
std::string local(sys_days day, int hour, int minute) {
    // An order near a month's local edge therefore lands in a different UTC month than its local
    // one.
    return iso(day + hours{hour} + minutes{minute} - minutes{kOffsetMinutes});
}

// Every Network test runs the service at +05:30, so local and UTC months differ near their edges.
plovani::http::ServiceConfig zoned() {
    plovani::http::ServiceConfig config;
    config.utc_offset_minutes = kOffsetMinutes;
    return config;
}

// Members are initialised in order: the service, then the demo world on it, then today's local
// date, taken from the current UTC time shifted by the same offset.
class Network : public ::testing::Test {
  protected:
    TestService svc{zoned()};
    DemoWorld w{svc};
    year_month_day today{floor<days>(system_clock::now() + minutes{kOffsetMinutes})};
    year this_year = today.year();
    std::string other_table, other_item;

    // Gives the second restaurant its own table, category and menu item through its admin's token,
    // so its orders can also be placed over the API.
    void SetUp() override {
        auto table = svc.call("POST", "/api/tables", w.other_admin_token,
                              {{"number", "A1"}, {"capacity", 2}});
        ASSERT_EQ(table.status, 201) << table.raw;
        other_table = table.body["id"];
        auto cat = svc.call("POST", "/api/categories", w.other_admin_token, {{"name", "Food"}});
        auto item = svc.call("POST", "/api/menu-items", w.other_admin_token,
                             {{"name", "Dosa"}, {"price", 80}, {"categoryId", cat.body["id"]}});
        ASSERT_EQ(item.status, 201) << item.raw;
        other_item = item.body["id"];
    }

    // An order at a table of the demo restaurant, paid unless told not to, placed at `when`.
    std::string order(int table, const std::string& when, bool paid = true) {
        // The order is placed and paid at the real time, and only then is created_at rewritten. An
        // unpaid order keeps its table occupied.
        auto a = svc.call("POST", "/api/orders", w.staff_token,
                          {{"tableId", w.table(table)},
                           {"items", {{{"menuItemId", w.item("Veg Biryani")}, {"quantity", 1}}}}});
        EXPECT_EQ(a.status, 201) << a.raw;
        const std::string id = a.body["id"];
        if (paid) {
            svc.call("POST", "/api/orders/" + id + "/complete-payment", w.staff_token,
                     {{"paymentMethod", "CASH"}});
        }
        move(id, when);
        return id;
    }
    std::string other_order(const std::string& when, bool paid) {
        auto a = svc.call(
            "POST", "/api/orders", w.other_admin_token,
            {{"tableId", other_table}, {"items", {{{"menuItemId", other_item}, {"quantity", 2}}}}});
        EXPECT_EQ(a.status, 201) << a.raw;
        const std::string id = a.body["id"];
        if (paid) {
            svc.call("POST", "/api/orders/" + id + "/complete-payment", w.other_admin_token,
                     {{"paymentMethod", "CASH"}});
        }
        move(id, when);
        return id;
    }
    void move(const std::string& id, const std::string& when) {
        // Back-dates the order by writing created_at straight into the database.
        svc.db().exec("UPDATE orders SET created_at = '" + when + "' WHERE id = '" + id + "'");
    }
    bool exists(const std::string& id) {
        return svc.count("SELECT COUNT(*) FROM orders WHERE id = '" + id + "'") == 1;
    }
    std::string table_state(const std::string& table_id) {
        // Yields the table's status and current order id joined by a colon, with - for none, for
        // example EMPTY:- or OCCUPIED:<order id>.
        auto& s = svc.db().prepare("SELECT status || ':' || IFNULL(current_order_id, '-') FROM "
                                   "dining_tables WHERE id = ?");
        s.bind(1, table_id);
        s.step();
        std::string out = s.text(0);
        s.run();
        return out;
    }
    // Every row count that a purge of the demo restaurant must not change.
    std::map<std::string, int64_t> untouched_counts() {
        // Keyed by the query text, these six counts must come through a purge unchanged.
        std::map<std::string, int64_t> out;
        for (const char* sql :
             {"SELECT COUNT(*) FROM restaurants", "SELECT COUNT(*) FROM users",
              "SELECT COUNT(*) FROM dining_tables", "SELECT COUNT(*) FROM menu_items",
              "SELECT COUNT(*) FROM categories", "SELECT COUNT(*) FROM coupons"})
            out[sql] = svc.count(sql);
        return out;
    }
    // Returns only the HTTP status of the super-administrator's purge. The query is appended as
    // given, for example ?month=Mar.
    int purge(const std::string& rid, const std::string& query = "") {
        return svc
            .call("DELETE", "/api/restaurants/" + rid + "/monthly-data" + query, w.super_token)
            .status;
    }
};

// Only paid orders in this local month count: the month's first and last minute are in, while the
// open order and the orders a minute outside the month are out. Each demo order comes to 105, so 2
// × 105 = 210. The other restaurant's revenue is read back from the API and added to the network
// total.
TEST_F(Network, FiguresCountThisLocalMonthsPaidOrdersOfEachRestaurant) {
    const sys_days first{today.year() / today.month() / 1};
    const sys_days next{(today.year() / today.month() + months{1}) / 1};
    order(0, local(first, 0, 0));                   // 105
    order(1, local(next - days{1}, 23, 59));        // 105
    order(2, local(first + days{1}, 12, 0), false); // open: not a sale
    order(3, local(first - days{1}, 23, 59));       // last month
    order(4, local(next, 0, 0));                    // next month
    const std::string elsewhere = other_order(local(first, 12, 0), true);
    const double other_revenue =
        svc.call("GET", "/api/orders/" + elsewhere, w.other_admin_token).body["finalAmount"];

    auto global = svc.call("GET", "/api/restaurants/analytics/global", w.super_token);
    ASSERT_EQ(global.status, 200) << global.raw;
    EXPECT_EQ(global.body,
              json({{"overview", {{"totalRevenue", 210 + other_revenue}, {"totalOrders", 3}}},
                    {"restaurantBreakdown",
                     {{{"id", w.rid},
                       {"name", "Plovani Demo Bistro"},
                       {"totalRevenue", 210.0},
                       {"orderCount", 2}},
                      {{"id", w.other_rid},
                       {"name", "Second Venue"},
                       {"totalRevenue", other_revenue},
                       {"orderCount", 1}}}}}));
}

TEST_F(Network, ANamedMonthGoesForThisYearAtThisRestaurantOnly) {
    const sys_days mar1{this_year / March / 1};
    const sys_days mar31{this_year / March / 31};
    const sys_days feb_last{this_year / February / last};
    const sys_days apr1{this_year / April / 1};

    const std::string first_minute = order(0, local(mar1, 0, 0));
    const std::string last_minute = order(1, local(mar31, 23, 59));
    const std::string open_in_march = order(2, local(mar1 + days{9}, 20, 0), false);
    const std::string feb = order(3, local(feb_last, 23, 59));
    const std::string apr = order(4, local(apr1, 0, 0));
    const std::string open_in_april = order(5, local(apr1 + days{1}, 12, 0), false);
    const std::string last_year =
        order(6, local(sys_days{(this_year - years{1}) / March / 15}, 12, 0));
    const std::string next_year =
        order(7, local(sys_days{(this_year + years{1}) / March / 15}, 12, 0));
    const std::string elsewhere = other_order(local(mar1 + days{4}, 13, 0), false);
    const auto before = untouched_counts();
    const int64_t items_before = svc.count("SELECT COUNT(*) FROM order_items");

    // The three demo orders in local March of this year go, paid or open. February's last minute,
    // April's first minute, March of the adjacent years and the other restaurant's March order all
    // stay.
    ASSERT_EQ(purge(w.rid, "?month=Mar"), 200);

    for (const auto& id : {first_minute, last_minute, open_in_march})
        EXPECT_FALSE(exists(id));
    for (const auto& id : {feb, apr, open_in_april, last_year, next_year, elsewhere})
        EXPECT_TRUE(exists(id));
    // Each order has one line, so exactly three order items go, and none is left pointing at a
    // deleted order.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM order_items"), items_before - 3);
    EXPECT_EQ(
        svc.count("SELECT COUNT(*) FROM order_items i LEFT JOIN orders o ON o.id = i.order_id "
                  "WHERE o.id IS NULL"),
        0);
    EXPECT_EQ(untouched_counts(), before);
    // The table whose open order went is free; tables held by kept orders stay held.
    EXPECT_EQ(table_state(w.table(2)), "EMPTY:-");
    EXPECT_EQ(table_state(w.table(5)), "OCCUPIED:" + open_in_april);
    EXPECT_EQ(table_state(other_table), "OCCUPIED:" + elsewhere);
    // Its figures are gone from the explorer; the other months' are not.
    auto explorer = svc.call("GET", "/api/restaurants/" + w.rid + "/explorer", w.super_token);
    // yearlyData starts with January at index 0, so index 2 is the emptied March, between February
    // and April at 105 each.
    EXPECT_DOUBLE_EQ(explorer.body["yearlyData"][2]["total"], 0);
    EXPECT_DOUBLE_EQ(explorer.body["yearlyData"][1]["total"], 105);
    EXPECT_DOUBLE_EQ(explorer.body["yearlyData"][3]["total"], 105);
}

// With no month given, the current local month goes, including the open order at its end, whose
// table is freed. Orders five minutes outside the month on either side survive.
TEST_F(Network, WithoutAMonthTheCurrentLocalMonthGoes) {
    const sys_days first{today.year() / today.month() / 1};
    const sys_days next{(today.year() / today.month() + months{1}) / 1};
    const std::string starts = order(0, local(first, 0, 5));
    const std::string ends = order(1, local(next - days{1}, 23, 55), false);
    const std::string before_month = order(2, local(first - days{1}, 23, 55));
    const std::string after_month = order(3, local(next, 0, 5));
    const std::string elsewhere = other_order(local(first, 12, 0), true);

    ASSERT_EQ(purge(w.rid), 200);

    EXPECT_FALSE(exists(starts));
    EXPECT_FALSE(exists(ends));
    EXPECT_EQ(table_state(w.table(1)), "EMPTY:-");
    for (const auto& id : {before_month, after_month, elsewhere})
        EXPECT_TRUE(exists(id));
}

// Lowercase, the full name, an empty value and a number are each refused with 400, and no order is
// deleted.
TEST_F(Network, AnUnknownMonthDeletesNothing) {
    order(0, local(sys_days{this_year / March / 10}, 12, 0));
    const int64_t orders = svc.count("SELECT COUNT(*) FROM orders");
    for (const char* query : {"?month=mar", "?month=March", "?month=", "?month=13"})
        EXPECT_EQ(purge(w.rid, query), 400) << query;
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM orders"), orders);
}

TEST_F(Network, PurgesAndDeletionAreTheNetworksAlone) {
    const std::string kept = order(0, local(sys_days{this_year / March / 10}, 12, 0));
    // Neither the restaurant's admin nor its staff may purge or delete it. Both get 403, and the
    // order and both restaurants remain.
    for (const auto& token : {w.admin_token, w.staff_token}) {
        EXPECT_EQ(svc.call("DELETE", "/api/restaurants/" + w.rid + "/monthly-data?month=Mar", token)
                      .status,
                  403);
        EXPECT_EQ(svc.call("DELETE", "/api/restaurants/" + w.rid, token).status, 403);
    }
    EXPECT_TRUE(exists(kept));
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM restaurants"), 2);
}

TEST_F(Network, DeletingARestaurantTakesAllOfItsRowsAndNoOtherRestaurants) {
    // Both restaurants get a paid and an open order, and the second also gets a coupon, so each
    // side has rows of every kind.
    other_order(local(sys_days{today}, 9, 0), true);
    other_order(local(sys_days{today}, 10, 0), false);
    svc.call("POST", "/api/coupons", w.other_admin_token,
             {{"code", "OTHER5"}, {"discountPercentage", 5}});
    order(0, local(sys_days{today}, 9, 0));
    order(1, local(sys_days{today}, 10, 0), false);

    // Counts a restaurant's rows: tables carrying restaurant_id directly, order items through
    // their orders, and sessions through their users.
    const auto per_restaurant = [&](const std::string& rid) {
        std::map<std::string, int64_t> out;
        for (const char* table :
             {"users", "dining_tables", "categories", "menu_items", "coupons", "orders"})
            out[table] = svc.count(std::string("SELECT COUNT(*) FROM ") + table +
                                   " WHERE restaurant_id = '" + rid + "'");
        out["order_items"] = svc.count("SELECT COUNT(*) FROM order_items i JOIN orders o ON "
                                       "o.id = i.order_id WHERE o.restaurant_id = '" +
                                       rid + "'");
        out["sessions"] =
            svc.count("SELECT COUNT(*) FROM sessions s JOIN users u ON u.id = s.user_id "
                      "WHERE u.restaurant_id = '" +
                      rid + "'");
        return out;
    };
    const auto demo_before = per_restaurant(w.rid);
    ASSERT_GT(per_restaurant(w.other_rid)["orders"], 0);

    ASSERT_EQ(svc.call("DELETE", "/api/restaurants/" + w.other_rid, w.super_token).status, 200);

    for (const auto& [table, n] : per_restaurant(w.other_rid))
        EXPECT_EQ(n, 0) << table;
    EXPECT_EQ(per_restaurant(w.rid), demo_before);
    EXPECT_EQ(
        svc.count("SELECT COUNT(*) FROM order_items i LEFT JOIN orders o ON o.id = i.order_id "
                  "WHERE o.id IS NULL"),
        0);
    // The other admin's token now gets 401 because its session went with its user. The restaurant
    // itself gives 404, and the list holds only the demo one.
    EXPECT_EQ(svc.call("GET", "/api/tables", w.other_admin_token).status, 401);
    EXPECT_EQ(svc.call("GET", "/api/restaurants/" + w.other_rid, w.super_token).status, 404);
    EXPECT_EQ(svc.call("GET", "/api/restaurants", w.super_token).body.size(), 1u);
}

} // namespace
