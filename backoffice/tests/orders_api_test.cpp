/*
 * Tests the order endpoints of a fresh test service through HTTP calls, over the demo data that
 * DemoWorld sets up. The tests cover pricing and tax, bill numbering, one open order per table,
 * payment, transfer, date filters and concurrent writes. The Orders fixture builds a new service
 * and world for each test. Its helpers post an order from item names and table indexes, read one
 * table's state and count stored orders. Assertions check the answer bodies and, where it matters,
 * rows read straight from the database.
 */
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace plovani::testing;

namespace {

class Orders : public ::testing::Test {
  protected:
    TestService svc;
    // Declared after svc, so svc is built first: members are constructed in declaration order, and
    // w is handed svc when it is constructed.
    DemoWorld w{svc};

    // The price defaults to 1 because online the service prices lines from its own menu, as the
    // first test checks. Items are named and resolved through w.item.
    json line(const std::string& item, int quantity, double price = 1) {
        return {{"menuItemId", w.item(item)}, {"quantity", quantity}, {"price", price}};
    }
    // Posts with the staff token to the table at the given index. extra is merged last, so a test
    // can set couponCode or add an id or editId without rebuilding the body.
    Answer place(const std::vector<json>& lines, int table = 0,
                 const json& extra = json::object()) {
        json body = {{"restaurantId", w.rid},
                     {"tableId", w.table(table)},
                     {"items", json(lines)},
                     {"couponCode", nullptr}};
        // update overwrites keys already present, such as the null couponCode.
        body.update(extra);
        return svc.call("POST", "/api/orders", w.staff_token, body);
    }
    // Scans the full table list for the table at this index. It returns a null json when none
    // matches.
    json table_state(int index) {
        for (const auto& t : svc.call("GET", "/api/tables", w.staff_token).body) {
            if (t["id"] == w.table(index))
                return t;
        }
        return nullptr;
    }
    // Counts every stored order row, for both restaurants, since the query has no filter.
    int64_t orders_stored() { return svc.count("SELECT COUNT(*) FROM orders"); }
};

TEST_F(Orders, AmountsFollowThePricingRuleWithTheServicesOwnPrices) {
    // The request's prices (1) are ignored: Veg Biryani is 100 and Butter Naan 50 on the menu.
    auto a =
        place({line("Veg Biryani", 2), line("Butter Naan", 1)}, 0, {{"couponCode", "welcome10"}});
    // 201 marks a newly created order. An update of an open order answers 200 instead, as a later
    // test shows.
    ASSERT_EQ(a.status, 201) << a.raw;
    // Two biryani at 100 and one naan at 50 give 250. WELCOME10 takes 10 percent, which is 25. Tax
    // is 5 percent of the discounted 225, which is 11.25, and 225 plus 11.25 is 236.25.
    EXPECT_DOUBLE_EQ(a.body["totalAmount"], 250);
    EXPECT_DOUBLE_EQ(a.body["discountAmount"], 25);
    EXPECT_DOUBLE_EQ(a.body["taxAmount"], 11.25);
    EXPECT_DOUBLE_EQ(a.body["finalAmount"], 236.25);
    // The code was sent lower-case and is stored upper-case. Table index 0 carries the number "1".
    EXPECT_EQ(a.body["couponCode"], "WELCOME10");
    EXPECT_EQ(a.body["table"]["number"], "1");
    const auto& first = a.body["items"][0];
    EXPECT_DOUBLE_EQ(first["price"], 100);
    EXPECT_EQ(first["menuItemName"], "Veg Biryani");
    EXPECT_EQ(first["menuItem"]["category"]["name"], "Mains");
}

TEST_F(Orders, MissingOrZeroRateCountsAsFive) {
    // An empty or zero rate, sent under both key spellings, must fall back to 5 percent, so one
    // biryani at 100 carries 5 in tax.
    for (const char* rate : {"", "0"}) {
        auto s = svc.call("PATCH", "/api/restaurants/" + w.rid + "/settings", w.admin_token,
                          {{"gstPercentage", rate}, {"gst_percentage", rate}});
        ASSERT_EQ(s.status, 200) << s.raw;
        auto a = place({line("Veg Biryani", 1)});
        EXPECT_DOUBLE_EQ(a.body["taxAmount"], 5) << "rate " << rate;
    }
    // With 18 set, the same order carries 18, so the fallback applies only to a missing or zero
    // rate.
    svc.call("PATCH", "/api/restaurants/" + w.rid + "/settings", w.admin_token,
             {{"gstPercentage", "18"}});
    EXPECT_DOUBLE_EQ(place({line("Veg Biryani", 1)}).body["taxAmount"], 18);
}

TEST_F(Orders, NewOrderOccupiesTheTableAndNumbersBillsPerRestaurant) {
    auto a = place({line("Masala Chai", 1)}, 0);
    auto b = place({line("Masala Chai", 1)}, 1);
    ASSERT_EQ(a.status, 201);
    // Bills in this restaurant start at 1 and rise with each new order.
    EXPECT_EQ(a.body["billNumber"], 1);
    EXPECT_EQ(b.body["billNumber"], 2);
    EXPECT_EQ(table_state(0)["status"], "OCCUPIED");
    // The occupied table records which order holds it.
    EXPECT_EQ(table_state(0)["currentOrderId"], a.body["id"]);
    // The other restaurant counts its own bills from 1.
    auto cat = svc.call("POST", "/api/categories", w.other_admin_token, {{"name", "Food"}});
    auto item = svc.call("POST", "/api/menu-items", w.other_admin_token,
                         {{"name", "Dosa"}, {"price", 80}, {"categoryId", cat.body["id"]}});
    auto table =
        svc.call("POST", "/api/tables", w.other_admin_token, {{"number", "A"}, {"capacity", 2}});
    // The other admin sends no restaurantId or couponCode. The order lands in that admin's own
    // restaurant, whose numbering starts at 1.
    auto c = svc.call("POST", "/api/orders", w.other_admin_token,
                      {{"tableId", table.body["id"]},
                       {"items", {{{"menuItemId", item.body["id"]}, {"quantity", 1}}}}});
    ASSERT_EQ(c.status, 201) << c.raw;
    EXPECT_EQ(c.body["billNumber"], 1);
}

TEST_F(Orders, OnlineUpdateWithoutIdReplacesTheTablesOpenOrder) {
    auto first = place({line("Masala Chai", 1)});
    // Same table and no id, so the open order's lines are replaced rather than a second order
    // created. The answer is 200 with the first order's id and bill number.
    auto second = place({line("Masala Chai", 2), line("Butter Naan", 1)});
    ASSERT_EQ(second.status, 200) << second.raw;
    EXPECT_EQ(second.body["id"], first.body["id"]);
    EXPECT_EQ(second.body["billNumber"], first.body["billNumber"]);
    ASSERT_EQ(second.body["items"].size(), 2u);
    // Quantity 2, not 1 plus 2: the lines were replaced, not added.
    EXPECT_EQ(second.body["items"][0]["quantity"], 2);
    // Two chai at 40 and one naan at 50 make 130.
    EXPECT_DOUBLE_EQ(second.body["totalAmount"], 130);
    EXPECT_EQ(orders_stored(), 1);
}

TEST_F(Orders, PaidServiceOrderRefusesExtension) {
    auto a = place({line("Masala Chai", 1)});
    const std::string id = a.body["id"];
    svc.call("POST", "/api/orders/" + id + "/complete-payment", w.staff_token,
             {{"paymentMethod", "CASH"}});
    // Placing against a completed order by its id is refused with 409 and a message.
    auto b = place({line("Masala Chai", 1)}, 0, {{"id", id}});
    EXPECT_EQ(b.status, 409);
    EXPECT_TRUE(b.body.contains("message"));
}

TEST_F(Orders, ATableHoldsAtMostOneOpenOrder) {
    const std::string a = place({line("Masala Chai", 1)}, 0).body["id"];
    const std::string b = place({line("Butter Naan", 1)}, 1).body["id"];
    // Two naan at an explicit 50, the line that each replay and the offline order send.
    const json naan = json::array({line("Butter Naan", 2, 50)});
    // Each row is one request aimed at table index 0, which order a holds. answered is the id
    // expected back when the row is not refused.
    struct Row {
        const char* what;
        std::string path;
        json body;
        int status;
        std::string answered = {}; // the order answered, when not refused
    };
    // A replay of an order the service holds leaves it at its own table, so only a new order or
    // a move can meet the table's order.
    const std::vector<Row> rows = {
        {"a replay by service id",
         "/api/orders",
         {{"id", b}, {"tableId", w.table(0)}, {"items", naan}},
         200,
         b},
        {"an edit by service id",
         "/api/orders",
         {{"id", b}, {"editId", "e"}, {"tableId", w.table(0)}, {"items", naan}},
         200,
         b},
        {"an order made offline",
         "/api/orders",
         {{"id", "made-offline"}, {"tableId", w.table(0)}, {"items", naan}},
         409},
        {"the transfer", "/api/orders/" + b + "/transfer", {{"newTableId", w.table(0)}}, 409},
        {"an online update of the table's own order",
         "/api/orders",
         {{"tableId", w.table(0)}, {"items", json::array({line("Masala Chai", 3)})}},
         200,
         a},
    };
    // Rows run in order against shared state, so the accepted replay and edit both reach order b
    // before the transfer is tried.
    for (const auto& row : rows) {
        const auto answer = svc.call("POST", row.path, w.staff_token, row.body);
        EXPECT_EQ(answer.status, row.status) << row.what << ": " << answer.raw;
        // Every refusal names table "1", the number of index 0.
        if (row.status == 409)
            EXPECT_EQ(answer.body["message"], "Table 1 is already occupied") << row.what;
        else
            EXPECT_EQ(answer.body["id"], row.answered) << row.what;
    }
    // Nothing moved: a still holds index 0, b holds index 1, and the refused offline order stored
    // no third row.
    EXPECT_EQ(table_state(0)["currentOrderId"], a);
    EXPECT_EQ(table_state(1)["currentOrderId"], b);
    EXPECT_EQ(orders_stored(), 2);
    const auto kept = svc.call("GET", "/api/orders/" + b, w.staff_token).body;
    // Order b began with one naan, and each of the two accepted requests added two, giving 5.
    EXPECT_EQ(kept["items"][0]["quantity"], 5);
    // The requests named index 0, but b stays at index 1.
    EXPECT_EQ(kept["tableId"], w.table(1));
}

TEST_F(Orders, CompletePaymentFreesTheTableAndIsRepeatable) {
    auto a = place({line("Paneer Tikka", 1)});
    const std::string id = a.body["id"];
    auto paid = svc.call("POST", "/api/orders/" + id + "/complete-payment", w.staff_token,
                         {{"paymentMethod", "CASH"}});
    ASSERT_EQ(paid.status, 200) << paid.raw;
    EXPECT_EQ(paid.body["status"], "COMPLETED");
    EXPECT_EQ(paid.body["paymentMethod"], "CASH");
    EXPECT_EQ(paid.body["billNumber"], a.body["billNumber"]);
    EXPECT_EQ(paid.body["items"].size(), 1u);
    // Payment frees the table: its status is EMPTY and it has no current order.
    EXPECT_EQ(table_state(0)["status"], "EMPTY");
    EXPECT_TRUE(table_state(0)["currentOrderId"].is_null());

    auto repeat = svc.call("POST", "/api/orders/" + id + "/complete-payment", w.staff_token,
                           {{"paymentMethod", "CASH"}});
    EXPECT_EQ(repeat.status, 200);
    // A repeat payment answers 200 with the first completedAt, so the stored completion time is
    // unchanged.
    EXPECT_EQ(repeat.body["completedAt"], paid.body["completedAt"]);

    // The next order on that table is a new one.
    auto next = place({line("Masala Chai", 1)});
    // With the table freed, placing there creates a new order (201) instead of updating the paid
    // one.
    EXPECT_EQ(next.status, 201);
    EXPECT_NE(next.body["id"], id);
}

TEST_F(Orders, TransferMovesTheOrderAndBothTablesStates) {
    auto a = place({line("Masala Chai", 1)}, 0);
    place({line("Masala Chai", 1)}, 1);
    const std::string id = a.body["id"];

    auto occupied = svc.call("POST", "/api/orders/" + id + "/transfer", w.staff_token,
                             {{"newTableId", w.table(1)}});
    // Index 1 holds its own order, so the move is refused with a message naming table "2".
    EXPECT_EQ(occupied.status, 409);
    EXPECT_EQ(occupied.body["message"], "Table 2 is already occupied");

    auto foreign_table =
        svc.call("POST", "/api/tables", w.other_admin_token, {{"number", "X"}, {"capacity", 2}});
    auto foreign = svc.call("POST", "/api/orders/" + id + "/transfer", w.staff_token,
                            {{"newTableId", foreign_table.body["id"]}});
    // A table of the other restaurant is not found for this restaurant's staff, so the answer is
    // 404.
    EXPECT_EQ(foreign.status, 404);
    EXPECT_TRUE(foreign.body["message"].is_string());

    // Index 5 is free. The move empties index 0, occupies index 5 and shows table number "6" on
    // the order.
    auto moved = svc.call("POST", "/api/orders/" + id + "/transfer", w.staff_token,
                          {{"newTableId", w.table(5)}});
    ASSERT_EQ(moved.status, 200) << moved.raw;
    EXPECT_EQ(table_state(0)["status"], "EMPTY");
    EXPECT_EQ(table_state(5)["status"], "OCCUPIED");
    EXPECT_EQ(table_state(5)["currentOrderId"], id);
    EXPECT_EQ(svc.call("GET", "/api/orders/" + id, w.staff_token).body["table"]["number"], "6");
}

TEST_F(Orders, LinesKeepTheirItemAfterTheMenuChanges) {
    auto a = place({line("Fresh Lime Soda", 2)});
    const std::string id = a.body["id"];
    // The item is deleted while an order still names it.
    ASSERT_EQ(
        svc.call("DELETE", "/api/menu-items/" + w.item("Fresh Lime Soda"), w.admin_token).status,
        200);
    auto read = svc.call("GET", "/api/orders/" + id, w.staff_token);
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.body["items"][0]["menuItem"]["name"], "Fresh Lime Soda");
    EXPECT_EQ(read.body["items"][0]["menuItem"]["image"], "🍋");
    EXPECT_EQ(read.body["items"][0]["menuItem"]["category"]["name"], "Drinks");
    // 126 is two sodas at 60, which is 120, plus 5 percent tax. The stored amounts do not follow
    // the menu change.
    EXPECT_DOUBLE_EQ(read.body["finalAmount"], 126);
}

TEST_F(Orders, ListFiltersByInclusiveDates) {
    auto a = place({line("Masala Chai", 1)});
    const std::string id = a.body["id"];
    // Moves the first order to the last second of the end day, so only an inclusive end date keeps
    // it. The second order, created now, falls outside the range.
    svc.db().exec("UPDATE orders SET created_at = '2025-03-31T23:59:59.000Z' WHERE id = '" + id +
                  "'");
    place({line("Masala Chai", 1)}, 1);
    auto march = svc.call(
        "GET", "/api/orders?restaurantId=" + w.rid + "&startDate=2025-03-01&endDate=2025-03-31",
        w.admin_token);
    ASSERT_EQ(march.status, 200);
    ASSERT_EQ(march.body.size(), 1u);
    EXPECT_EQ(march.body[0]["id"], id);
    // Without dates, both orders are listed.
    EXPECT_EQ(svc.call("GET", "/api/orders?restaurantId=" + w.rid, w.admin_token).body.size(), 2u);
    // A date whose month and day are not zero-padded is refused with 400.
    EXPECT_EQ(svc.call("GET", "/api/orders?startDate=2025-3-1", w.admin_token).status, 400);
}

TEST_F(Orders, TableWithAnOpenOrderCannotBeRemoved) {
    place({line("Masala Chai", 1)});
    auto a = svc.call("DELETE", "/api/tables/" + w.table(0), w.staff_token);
    // Index 0 holds an open order, so its removal is refused and all 8 demo tables remain.
    EXPECT_EQ(a.status, 409);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM dining_tables"), 8);
    // Index 7 has no order, so it is removed, leaving 7.
    EXPECT_EQ(svc.call("DELETE", "/api/tables/" + w.table(7), w.staff_token).status, 200);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM dining_tables"), 7);
}

TEST_F(Orders, RefusalsInACommitGroupStoreNothingAndLeaveTheOthersWhole) {
    // A paid order on index 7 gives the "paid order's id" case an id to send. The payment frees
    // the table again.
    auto paid = place({line("Masala Chai", 1)}, 7);
    ASSERT_EQ(svc.call("POST",
                       "/api/orders/" + paid.body["id"].get<std::string>() + "/complete-payment",
                       w.staff_token)
                  .status,
              200);
    // Counted after the paid order, so only this test's concurrent requests add to it.
    const int64_t orders_before = orders_stored();
    // Builds a body without restaurantId or couponCode. extra adds keys or overrides them.
    auto order = [&](const std::string& table, const json& lines, const json& extra) {
        json body = {{"tableId", table}, {"items", lines}};
        body.update(extra);
        return body;
    };
    const json chai = json::array({line("Masala Chai", 2)});
    struct Case {
        const char* what;
        json body;
        int status;
    };
    // Each case uses its own table index, so no two requests meet at one table and every answer
    // can be fixed in advance. Four cases are refusals: an unknown item, an unknown table, an
    // invalid coupon and a paid order's id.
    const std::vector<Case> cases = {
        {"new order", order(w.table(0), chai, json::object()), 201},
        {"unknown menu item",
         order(w.table(1), json::array({{{"menuItemId", "nope"}, {"quantity", 1}}}),
               json::object()),
         400},
        {"new order", order(w.table(2), chai, json::object()), 201},
        {"unknown table", order("nope", chai, json::object()), 404},
        {"invalid coupon", order(w.table(3), chai, {{"couponCode", "NOPE"}}), 400},
        {"paid order's id", order(w.table(4), chai, {{"id", paid.body["id"]}}), 409},
        {"new order", order(w.table(5), chai, json::object()), 201},
        {"new order with a client id", order(w.table(6), chai, {{"id", "offline-1"}}), 201},
    };
    // Holding the database's write lock from outside makes the requests queue up behind it and
    // reach the writer together. Whatever the grouping, every answer below must hold.
    svc.db().exec("BEGIN IMMEDIATE");
    // One slot per case, written only by that case's thread.
    std::vector<Answer> answers(cases.size());
    std::vector<std::thread> senders;
    for (size_t i = 0; i < cases.size(); ++i) {
        // i is captured by value, so each thread keeps its own index while the rest is shared by
        // reference.
        senders.emplace_back([&, i] {
            // Each thread opens its own client, so the requests go out concurrently.
            httplib::Client client("127.0.0.1", svc.port());
            auto res = client.Post("/api/orders", {{"Authorization", "Bearer " + w.staff_token}},
                                   cases[i].body.dump(), "application/json");
            // A failed connection leaves the slot at its default, and its status check then fails.
            if (res)
                answers[i] = {res->status, json::parse(res->body, nullptr, false), res->body,
                              res->headers};
        });
    }
    // Gives the requests time to reach the service and wait on the lock before it is released.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Releasing the lock lets the queued writes go ahead.
    svc.db().exec("COMMIT");
    // Every answer must be in before the checks read the slots.
    for (auto& t : senders)
        t.join();

    int64_t created = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(answers[i].status, cases[i].status) << cases[i].what << ": " << answers[i].raw;
        // The bool adds 1 for each case expected to create an order.
        created += cases[i].status == 201;
    }
    // Only the accepted requests stored an order.
    EXPECT_EQ(orders_stored(), orders_before + created);
    // The paid order's single line plus one chai line per created order. A refused request left no
    // line behind.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM order_items"), 1 + created); // one line each
    // The client id offline-1 was stored exactly once.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM orders WHERE client_id = 'offline-1'"), 1);
    // The refused requests' tables stay free; the accepted ones are taken by their orders.
    for (int t : {1, 3, 4})
        EXPECT_EQ(table_state(t)["currentOrderId"], nullptr) << "table " << t;
    // Pairs a table index with the index of the case that placed there: tables 0, 2, 5 and 6
    // belong to cases 0, 2, 6 and 7.
    for (auto [table, i] : {std::pair{0, 0}, {2, 2}, {5, 6}, {6, 7}})
        EXPECT_EQ(table_state(table)["currentOrderId"], answers[i].body["id"]) << "table " << table;
    // Bill numbers stay consecutive: a refusal takes none.
    EXPECT_EQ(svc.count("SELECT MAX(bill_number) FROM orders"), orders_before + created);
}

} // namespace
