// Bounds on a whole order, whatever the edits that grow it, and payments of orders as they are
// stored, those grown before the bounds included.
#include "support/test_service.hpp"

#include <gtest/gtest.h>

using namespace plovani::testing;

namespace {

class OrderBounds : public ::testing::Test {
  protected:
    TestService svc;
    DemoWorld w{svc};

    // `count` lines of one item at prices a paisa apart from `first_price` up.
    json distinct_lines(int count, double first_price) {
        json lines = json::array();
        for (int i = 0; i < count; ++i)
            lines.push_back(line(1, first_price + i / 100.0));
        return lines;
    }
    json line(int quantity, double price) {
        return {{"menuItemId", w.item("Masala Chai")}, {"quantity", quantity}, {"price", price}};
    }
    // A replay of an edit with an empty base: it adds `items` to the order (or makes it).
    Answer edit(const std::string& order, const std::string& edit_id, const json& items) {
        return svc.call("POST", "/api/orders", w.staff_token,
                        {{"restaurantId", w.rid},
                         {"tableId", w.table(0)},
                         {"id", order},
                         {"editId", edit_id},
                         {"items", items},
                         {"baseItems", json::array()},
                         {"couponCode", nullptr}});
    }
    std::optional<json> stored(const std::string& client_id) {
        auto a = svc.call("GET", "/api/orders/" + client_id, w.staff_token);
        if (a.status != 200)
            return std::nullopt;
        return a.body;
    }
    Answer pay(const std::string& id, const json& body) {
        return svc.call("POST", "/api/orders/" + id + "/complete-payment", w.staff_token, body);
    }
    // Frees the table for the next case.
    void pay_open(const std::optional<json>& order) {
        if (order && order->at("status") == "PENDING") {
            ASSERT_EQ(pay(order->at("id"), json::object()).status, 200);
        }
    }
};

TEST_F(OrderBounds, AnEditThatWouldPassABoundIsRefusedAndChangesNothing) {
    struct Step {
        json items;
        int status;
        std::string message = {};
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        size_t lines_at_end; // 0: no order
    };
    const std::string too_many = "An order holds at most 500 lines";
    const std::string too_much = "An order line holds a quantity of at most 10000";
    const std::vector<Case> cases = {
        {"500 lines in two edits",
         {{distinct_lines(300, 1), 201}, {distinct_lines(200, 5), 200}},
         500},
        {"501 lines in two edits",
         {{distinct_lines(300, 1), 201}, {distinct_lines(201, 5), 400, too_many}},
         300},
        {"a line grown to 10000",
         {{json::array({line(9999, 40)}), 201}, {json::array({line(1, 40)}), 200}},
         1},
        {"a line grown past 10000",
         {{json::array({line(10000, 40)}), 201}, {json::array({line(1, 40)}), 400, too_much}},
         1},
        {"one line summed past 10000 in a new order",
         {{json::array({line(6000, 40), line(6000, 40)}), 400, too_much}},
         0},
        {"lines of one item at other prices stay lines of their own",
         {{json::array({line(6000, 40), line(6000, 41)}), 201}},
         2},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string order = "bounded-order-" + std::to_string(++n);
        int edits = 0;
        for (const auto& step : c.steps) {
            const auto before = stored(order);
            const auto a = edit(order, "e" + std::to_string(++edits), step.items);
            ASSERT_EQ(a.status, step.status) << a.raw;
            if (step.status == 400) {
                EXPECT_EQ(a.body["message"], step.message);
                EXPECT_EQ(stored(order), before);
            }
        }
        const auto end = stored(order);
        EXPECT_EQ(end ? end->at("items").size() : 0, c.lines_at_end);
        pay_open(end);
    }
}

// Orders stored before whole orders were bounded: grown by edits to a line of 30,000 and to
// 1,500 lines. Their bills are paid by naming them, line by line.
TEST_F(OrderBounds, AnOrderGrownPastTheBoundsIsPaidByNamingItsBill) {
    struct Case {
        const char* what;
        int quantity;     // of the first line, as stored
        int more_lines;   // lines added beside it, a paisa apart from ₹41 up
        int billed_first; // the bill's quantity of the first line
        int status;
    };
    const std::vector<Case> cases = {
        {"a line of 30,000", 30000, 0, 30000, 200},
        {"1,500 lines", 1, 1499, 1, 200},
        {"a bill one short", 30000, 0, 29999, 409},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string order = "grown-order-" + std::to_string(++n);
        ASSERT_EQ(edit(order, "e1", json::array({line(1, 40)})).status, 201);
        const std::string id = stored(order)->at("id");
        // As the edits of the past left it, its amounts those of its lines.
        auto& db = svc.db();
        db.exec("UPDATE order_items SET quantity = " + std::to_string(c.quantity) +
                " WHERE order_id = '" + id + "'");
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(c.more_lines) +
                ") INSERT INTO order_items (id, order_id, position, menu_item_id, name, image, "
                "category_name, price, quantity) SELECT 'grown-' || i, order_id, i, menu_item_id, "
                "name, image, category_name, 41 + i / 100.0, 1 FROM n, order_items "
                "WHERE order_id = '" +
                id + "' AND position = 0 AND " + std::to_string(c.more_lines) + " > 0");
        db.exec("UPDATE orders SET final_amount = (SELECT SUM(price * quantity) FROM order_items "
                "WHERE order_id = '" +
                id + "') WHERE id = '" + id + "'");
        const json held = *stored(order);
        ASSERT_EQ(held["items"].size(), static_cast<size_t>(1 + c.more_lines));
        json bill = json::array();
        for (const auto& l : held["items"])
            bill.push_back({{"menuItemId", l["menuItemId"]},
                            {"quantity", l["quantity"]},
                            {"price", l["price"]}});
        bill[0]["quantity"] = c.billed_first;
        const auto a = pay(id, {{"billedAmount", held["finalAmount"]}, {"billedItems", bill}});
        EXPECT_EQ(a.status, c.status) << a.raw;
        EXPECT_EQ(stored(order)->at("status"), c.status == 200 ? "COMPLETED" : "PENDING");
        pay_open(stored(order));
    }
}

} // namespace
