// Records made offline keep being named by their client ids after they reach the service; the
// service answers with its own ids, and only within the caller's restaurant.
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace plovani::testing;

namespace {

// Each test starts from a fresh service and world, and SetUp records what each client id was
// mapped to.
class ClientIds : public ::testing::Test {
  protected:
    TestService svc;
    DemoWorld w{svc};
    // Service ids of the records created below under the client ids "table-1", "cat-1", ...
    std::map<std::string, std::string> service;

    // ASSERT inside the lambda returns only from the lambda, so the later records are still
    // attempted after a failure.
    void SetUp() override {
        auto made = [&](const char* client_id, const char* path, const std::string& token,
                        json body) {
            body["id"] = client_id;
            body["restaurantId"] = w.rid;
            auto a = svc.call("POST", path, token, body);
            ASSERT_EQ(a.status, 201) << path << ": " << a.raw;
            // The answered id must differ from the client id, which proves that the service
            // assigned its own.
            ASSERT_NE(a.body["id"], client_id);
            service[client_id] = a.body["id"];
        };
        // The records are made in this order because later bodies name earlier records by client
        // id: items name cat-1, and the order names table-1 and item-1. Tables and the order use
        // the staff token, and menu records and the coupon use the admin one.
        made("table-1", "/api/tables", w.staff_token, {{"number", "T1"}, {"capacity", 2}});
        made("table-2", "/api/tables", w.staff_token, {{"number", "T2"}, {"capacity", 2}});
        made("cat-1", "/api/categories", w.admin_token, {{"name", "Offline"}});
        made("item-1", "/api/menu-items", w.admin_token,
             {{"name", "Kulfi"}, {"price", 90}, {"categoryId", "cat-1"}});
        made("item-2", "/api/menu-items", w.admin_token,
             {{"name", "Lassi"}, {"price", 70}, {"categoryId", "cat-1"}});
        made("coupon-1", "/api/coupons", w.admin_token,
             {{"code", "OFF5"}, {"discountPercentage", 5}});
        made("order-1", "/api/orders", w.staff_token,
             {{"tableId", "table-1"},
              {"items", {{{"menuItemId", "item-1"}, {"quantity", 1}, {"price", 90}}}},
              {"couponCode", nullptr}});
    }
};

TEST_F(ClientIds, EveryPathAndBodyTakesTheClientIdAndAnswersTheServiceId) {
    // Both items were sent with categoryId cat-1, yet they are stored under the category's service
    // id.
    EXPECT_EQ(
        svc.count("SELECT COUNT(*) FROM menu_items WHERE category_id = '" + service["cat-1"] + "'"),
        2);
    struct Row {
        const char* what;
        std::string method, path;
        json body;
        int status;
        std::function<void(const json&)> check;
    };
    // Rows run in sequence and build on one another. The order is replayed, moved to table-2, paid
    // and set to COMPLETED, and only then are the item, coupon, category and table-1 deleted.
    const std::vector<Row> rows = {
        {"read an order", "GET", "/api/orders/order-1", nullptr, 200,
         [&](const json& a) {
             EXPECT_EQ(a["id"], service["order-1"]);
             EXPECT_EQ(a["tableId"], service["table-1"]);
             EXPECT_EQ(a["items"][0]["menuItemId"], service["item-1"]);
         }},
        {"replay the order naming every record by its client id", "POST", "/api/orders",
         json{{"id", "order-1"},
              {"editId", "e-1"},
              {"tableId", "table-1"},
              {"items",
               {{{"menuItemId", "item-1"}, {"quantity", 1}, {"price", 90}},
                {{"menuItemId", "item-2"}, {"quantity", 2}, {"price", 70}}}},
              {"baseItems", {{{"menuItemId", service["item-1"]}, {"quantity", 1}}}},
              {"couponCode", "OFF5"}},
         200,
         [&](const json& a) {
             EXPECT_EQ(a["id"], service["order-1"]);
             ASSERT_EQ(a["items"].size(), 2u);
             EXPECT_EQ(a["items"][0]["quantity"], 1);
             EXPECT_EQ(a["items"][1]["menuItemId"], service["item-2"]);
             // 230 is the lines' sum, 1 × 90 plus 2 × 70.
             EXPECT_DOUBLE_EQ(a["totalAmount"], 230);
         }},
        {"move the order",
         "POST",
         "/api/orders/order-1/transfer",
         {{"newTableId", "table-2"}},
         200,
         [&](const json& a) { EXPECT_EQ(a["tableId"], service["table-2"]); }},
        {"edit a table",
         "PATCH",
         "/api/tables/table-1",
         {{"capacity", 6}},
         200,
         [&](const json& a) {
             EXPECT_EQ(a["id"], service["table-1"]);
             EXPECT_EQ(a["capacity"], 6);
         }},
        {"pay the order",
         "POST",
         "/api/orders/order-1/complete-payment",
         {{"paymentMethod", "CASH"}},
         200,
         [&](const json& a) { EXPECT_EQ(a["status"], "COMPLETED"); }},
        {"set the order's status",
         "PATCH",
         "/api/orders/order-1/status",
         {{"status", "COMPLETED"}},
         200,
         [&](const json& a) { EXPECT_EQ(a["id"], service["order-1"]); }},
        {"list a category's items", "GET", "/api/menu-items?categoryId=cat-1", nullptr, 200,
         [&](const json& a) { EXPECT_EQ(a.size(), 2u); }},
        {"edit an item and move it to a category",
         "PATCH",
         "/api/menu-items/item-1",
         {{"price", 95}, {"categoryId", "cat-1"}},
         200,
         [&](const json& a) {
             EXPECT_EQ(a["id"], service["item-1"]);
             EXPECT_EQ(a["categoryId"], service["cat-1"]);
         }},
        {"add an item to a category",
         "POST",
         "/api/menu-items",
         {{"name", "Falooda"}, {"price", 120}, {"categoryId", "cat-1"}},
         201,
         [&](const json& a) { EXPECT_EQ(a["categoryId"], service["cat-1"]); }},
        {"bulk-delete by client id",
         "POST",
         "/api/menu-items/bulk-delete",
         {{"ids", {"item-2"}}},
         200,
         [&](const json& a) { EXPECT_EQ(a["count"], 1); }},
        {"delete an item", "DELETE", "/api/menu-items/item-1", nullptr, 200, nullptr},
        {"delete a coupon", "DELETE", "/api/coupons/coupon-1", nullptr, 200, nullptr},
        {"delete a category", "DELETE", "/api/categories/cat-1", nullptr, 200, nullptr},
        {"delete a table", "DELETE", "/api/tables/table-1", nullptr, 200, nullptr},
    };
    for (const auto& row : rows) {
        // Order and table paths run as staff, and every other path as admin.
        const std::string& token =
            row.path.starts_with("/api/orders") || row.path.starts_with("/api/tables")
                ? w.staff_token
                : w.admin_token;
        const auto a = row.body.is_null() ? svc.call(row.method, row.path, token)
                                          : svc.call(row.method, row.path, token, row.body);
        EXPECT_EQ(a.status, row.status) << row.what << ": " << a.raw;
        // The check runs only when the status matched, so a wrong status does not also produce
        // lookups on an error body.
        if (row.check && a.status == row.status)
            row.check(a.body);
    }
    EXPECT_EQ(
        svc.count("SELECT COUNT(*) FROM dining_tables WHERE id = '" + service["table-1"] + "'"), 0);
    // Coupons are only marked deleted, so the count looks for a row with deleted_at still unset.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM coupons WHERE deleted_at IS NULL AND id = '" +
                        service["coupon-1"] + "'"),
              0);
}

// A replay whose answer was lost sends its deletions again: each answers as the first did, by
// either id, while an id never made, or one of another restaurant, stays unknown.
TEST_F(ClientIds, ADeletionSentAgainAnswersAsTheFirst) {
    // Row stores these references, which stay valid because they point into the fixture's world
    // for the whole test.
    const std::string &admin = w.admin_token, &staff = w.staff_token, &other = w.other_admin_token;
    struct Row {
        const char* what;
        const std::string& token;
        std::string path;
        int status;
    };
    // Repeats answer 200 by either id. A staff member is still refused with 403 for an item
    // already deleted, and another restaurant gets 404. item-1 answers 200 after its category's
    // deletion because that deletion took the item with it.
    const std::vector<Row> rows = {
        {"delete an item", admin, "/api/menu-items/item-2", 200},
        {"again, by its client id", admin, "/api/menu-items/item-2", 200},
        {"again, by its service id", admin, "/api/menu-items/" + service["item-2"], 200},
        {"again, by a staff member", staff, "/api/menu-items/item-2", 403},
        {"the deleted item, by another restaurant", other, "/api/menu-items/" + service["item-2"],
         404},
        {"delete a category", admin, "/api/categories/cat-1", 200},
        {"again", admin, "/api/categories/" + service["cat-1"], 200},
        {"its item, deleted with it", admin, "/api/menu-items/item-1", 200},
        {"the deleted category, by another restaurant", other,
         "/api/categories/" + service["cat-1"], 404},
        {"delete a coupon", admin, "/api/coupons/coupon-1", 200},
        {"again, by its client id", admin, "/api/coupons/coupon-1", 200},
        {"again, by its service id", admin, "/api/coupons/" + service["coupon-1"], 200},
        {"the deleted coupon, by another restaurant", other, "/api/coupons/" + service["coupon-1"],
         404},
        {"delete a table", staff, "/api/tables/table-2", 200},
        {"again, by its client id", staff, "/api/tables/table-2", 200},
        {"again, by its service id", admin, "/api/tables/" + service["table-2"], 200},
        {"the removed table, by another restaurant", other, "/api/tables/" + service["table-2"],
         404},
        {"the removed table's client id, by another restaurant", other, "/api/tables/table-2", 404},
        {"an item never made", admin, "/api/menu-items/never-made", 404},
        {"a category never made", admin, "/api/categories/never-made", 404},
        {"a coupon never made", admin, "/api/coupons/never-made", 404},
        {"a table never made", staff, "/api/tables/never-made", 404},
    };
    for (const auto& row : rows) {
        const auto a = svc.call("DELETE", row.path, row.token);
        EXPECT_EQ(a.status, row.status) << row.what << " " << row.path << ": " << a.raw;
        // Every 404 here must carry a message ending in "not found", whatever the record kind.
        if (row.status == 404) {
            EXPECT_TRUE(a.body["message"].get<std::string>().ends_with("not found")) << a.raw;
        }
    }
    // Exactly one table was recorded as removed, table-2, while table-1 remains and its order is
    // still open.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM deleted_tables"), 1);
    EXPECT_EQ(
        svc.count("SELECT COUNT(*) FROM dining_tables WHERE id = '" + service["table-1"] + "'"), 1);
    EXPECT_EQ(svc.call("GET", "/api/orders/order-1", staff).body["status"], "PENDING");
}

// Another restaurant's admin naming the first restaurant's client ids gets 404 for every call.
// That includes creating an order whose table and item are named by those ids.
TEST_F(ClientIds, AnotherRestaurantsClientIdsAreNotFound) {
    struct Row {
        std::string method, path;
        json body;
    };
    const std::vector<Row> rows = {
        {"GET", "/api/orders/order-1", nullptr},
        {"POST", "/api/orders/order-1/complete-payment", json::object()},
        {"PATCH", "/api/orders/order-1/status", {{"status", "COMPLETED"}}},
        {"PATCH", "/api/tables/table-1", {{"capacity", 3}}},
        {"DELETE", "/api/tables/table-2", nullptr},
        {"PATCH", "/api/menu-items/item-1", {{"price", 1}}},
        {"DELETE", "/api/menu-items/item-1", nullptr},
        {"DELETE", "/api/categories/cat-1", nullptr},
        {"DELETE", "/api/coupons/coupon-1", nullptr},
        {"POST",
         "/api/orders",
         {{"tableId", "table-2"}, {"items", {{{"menuItemId", "item-1"}, {"quantity", 1}}}}}},
    };
    for (const auto& row : rows) {
        const auto a = row.body.is_null()
                           ? svc.call(row.method, row.path, w.other_admin_token)
                           : svc.call(row.method, row.path, w.other_admin_token, row.body);
        EXPECT_EQ(a.status, 404) << row.method << " " << row.path << ": " << a.raw;
    }
    // Nothing of the first restaurant changed.
    auto order = svc.call("GET", "/api/orders/order-1", w.staff_token);
    EXPECT_EQ(order.body["status"], "PENDING");
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM menu_items WHERE deleted_at IS NOT NULL"), 0);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM dining_tables WHERE capacity = 3"), 0);
}

// Both the client id and the service id give the same 403.
TEST_F(ClientIds, TheSuperAdministratorReadsNoSingleOrderByEitherId) {
    // The network reads sales figures, not the floor: the same refusal whichever id is used,
    // so it tells nothing about which exist.
    EXPECT_EQ(svc.call("GET", "/api/orders/order-1", w.super_token).status, 403);
    EXPECT_EQ(svc.call("GET", "/api/orders/" + service["order-1"], w.super_token).status, 403);
}

} // namespace
