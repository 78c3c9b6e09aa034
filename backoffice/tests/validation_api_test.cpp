#include "support/test_service.hpp"

#include <gtest/gtest.h>

using namespace plovani::testing;

namespace {

class Validation : public ::testing::Test {
  protected:
    TestService svc;
    DemoWorld w{svc};

    // Everything a refused request could have written to.
    int64_t stored() {
        return svc.count(
            "SELECT (SELECT COUNT(*) FROM restaurants) + (SELECT COUNT(*) FROM users) "
            "+ (SELECT COUNT(*) FROM dining_tables) + (SELECT COUNT(*) FROM categories) "
            "+ (SELECT COUNT(*) FROM menu_items) + (SELECT COUNT(*) FROM coupons) "
            "+ (SELECT COUNT(*) FROM orders) + (SELECT COUNT(*) FROM order_items)");
    }
    std::string fingerprint() {
        auto& s = svc.db().prepare(
            "SELECT group_concat(x, '|') FROM (SELECT name || address || phone || gst_number || "
            "ifnull(gst_percentage, 'null') AS x FROM restaurants UNION ALL SELECT email || "
            "password_hash FROM users UNION ALL SELECT name || price || is_available FROM "
            "menu_items "
            "UNION ALL SELECT value FROM system_settings)");
        s.step();
        std::string out = s.text(0);
        s.run();
        return out;
    }
};

struct BadCase {
    const char* what;
    const char* method;
    std::string path;
    std::string body; // sent as is
    const char* who;  // "admin", "staff" or "super"
    int status;
};

TEST_F(Validation, BadInputsAreRefusedWithAMessageAndStoreNothing) {
    const std::string cat = svc.call("GET", "/api/categories", w.admin_token).body[0]["id"];
    const std::string item = w.item("Masala Chai");
    ASSERT_EQ(svc.call("POST", "/api/users", w.admin_token,
                       {{"name", "Dup"}, {"email", "dup"}, {"password", "123456"}})
                  .status,
              201);
    const std::string order_body = R"({"tableId":")" + w.table(0) +
                                   R"(","items":[{"menuItemId":")" + item +
                                   R"(","quantity":QTY}]})";
    auto with_qty = [&](const std::string& q) {
        std::string b = order_body;
        b.replace(b.find("QTY"), 3, q);
        return b;
    };
    const std::vector<BadCase> cases = {
        {"malformed JSON", "POST", "/api/tables", R"({"number": "9", )", "staff", 400},
        {"not an object", "POST", "/api/tables", R"(["9", 4])", "staff", 400},
        {"number of wrong type", "POST", "/api/tables", R"({"number": 9, "capacity": 4})", "staff",
         400},
        {"capacity missing", "POST", "/api/tables", R"({"number": "9"})", "staff", 400},
        {"capacity zero", "POST", "/api/tables", R"({"number": "9", "capacity": 0})", "staff", 400},
        {"category without name", "POST", "/api/categories", R"({"name": "  "})", "admin", 400},
        {"negative price", "POST", "/api/menu-items",
         R"({"name":"X","price":-1,"categoryId":")" + cat + R"("})", "admin", 400},
        {"price as a word", "POST", "/api/menu-items",
         R"({"name":"X","price":"cheap","categoryId":")" + cat + R"("})", "admin", 400},
        {"unknown category", "POST", "/api/menu-items",
         R"({"name":"X","price":5,"categoryId":"nope"})", "admin", 400},
        {"availability of wrong type", "PATCH", "/api/menu-items/" + item,
         R"({"isAvailable":"maybe","price":1})", "admin", 400},
        {"coupon 0 %", "POST", "/api/coupons", R"({"code":"ZERO","discountPercentage":0})", "admin",
         400},
        {"coupon 101 %", "POST", "/api/coupons", R"({"code":"MANY","discountPercentage":101})",
         "admin", 400},
        {"coupon percent as text", "POST", "/api/coupons",
         R"({"code":"TXT","discountPercentage":"10"})", "admin", 400},
        {"duplicate coupon code", "POST", "/api/coupons",
         R"({"code":"welcome10","discountPercentage":5})", "admin", 409},
        {"GST over 100", "PATCH", "/api/restaurants/" + w.rid + "/settings",
         R"({"address":"changed","gstPercentage":"101","gst_percentage":"101"})", "admin", 400},
        {"GST not a number", "PATCH", "/api/restaurants/" + w.rid + "/settings",
         R"({"phone":"changed","gstPercentage":"five"})", "admin", 400},
        {"short staff password", "POST", "/api/users",
         R"({"name":"Cashier","email":"cashier","password":"12345","role":"STAFF"})", "admin", 400},
        {"duplicate staff login", "POST", "/api/users",
         R"({"name":"Again","email":" DUP@anything","password":"123456"})", "admin", 409},
        {"short own password", "PATCH", "/api/users/" + w.admin_id + "/password",
         R"({"password":"abc"})", "admin", 400},
        {"onboarding with a taken e-mail", "POST", "/api/restaurants",
         R"({"name":"Dup","adminEmail":"admin@plovani.demo","adminPassword":"123456"})", "super",
         409},
        {"onboarding with a malformed e-mail", "POST", "/api/restaurants",
         R"({"name":"Dup","adminEmail":"not-an-email","adminPassword":"123456"})", "super", 400},
        {"admin e-mail taken", "PATCH", "/api/restaurants/" + w.rid + "/settings",
         R"({"name":"Renamed","email":"owner2@venue.test"})", "super", 409},
        {"order without items", "POST", "/api/orders",
         R"({"tableId":")" + w.table(0) + R"(","items":[]})", "staff", 400},
        {"order quantity zero", "POST", "/api/orders", with_qty("0"), "staff", 400},
        {"order quantity fraction", "POST", "/api/orders", with_qty("1.5"), "staff", 400},
        {"order of an unknown item", "POST", "/api/orders",
         R"({"tableId":")" + w.table(0) + R"(","items":[{"menuItemId":"gone","quantity":1}]})",
         "staff", 400},
        {"order with an unknown coupon", "POST", "/api/orders",
         R"({"tableId":")" + w.table(0) + R"(","couponCode":"NOPE","items":[{"menuItemId":")" +
             item + R"(","quantity":1}]})",
         "staff", 400},
        {"replay with a negative price", "POST", "/api/orders",
         R"({"id":"off-1","tableId":")" + w.table(0) + R"(","items":[{"menuItemId":")" + item +
             R"(","quantity":1,"price":-5}]})",
         "staff", 400},
        {"replay with a price as a word", "POST", "/api/orders",
         R"({"id":"off-1","tableId":")" + w.table(0) + R"(","items":[{"menuItemId":")" + item +
             R"(","quantity":1,"price":"cheap"}]})",
         "staff", 400},
        {"replay of an item no menu or order holds", "POST", "/api/orders",
         R"({"id":"off-1","tableId":")" + w.table(0) +
             R"(","items":[{"menuItemId":"gone","quantity":1,"price":5}]})",
         "staff", 400},
        {"edit without the order's id", "POST", "/api/orders",
         R"({"editId":"e","tableId":")" + w.table(0) + R"(","items":[{"menuItemId":")" + item +
             R"(","quantity":1}]})",
         "staff", 400},
        {"edit with a base that is not a list", "POST", "/api/orders",
         R"({"id":"off-1","editId":"e","baseItems":{},"tableId":")" + w.table(0) +
             R"(","items":[{"menuItemId":")" + item + R"(","quantity":1}]})",
         "staff", 400},
        {"edit id too long", "POST", "/api/orders",
         R"({"id":"off-1","editId":")" + std::string(101, 'e') + R"(","tableId":")" + w.table(0) +
             R"(","items":[{"menuItemId":")" + item + R"(","quantity":1}]})",
         "staff", 400},
        {"bulk import with a bad row", "POST", "/api/menu-items/bulk",
         R"({"items":[{"name":"Ok","price":10,"category":"New"},{"name":"","price":5,"category":"New"}]})",
         "admin", 400},
        {"support number not a text", "PUT", "/api/system-settings",
         R"({"settings":{"supportNumber":5}})", "super", 400},
        {"unknown month", "DELETE", "/api/restaurants/" + w.rid + "/monthly-data?month=June", "",
         "super", 400},
        {"unknown timeframe", "GET",
         "/api/restaurants/" + w.rid + "/analytics/detailed?timeframe=week", "", "admin", 400},
    };
    for (const auto& c : cases) {
        const int64_t before = stored();
        const std::string print = fingerprint();
        const std::string token = std::string(c.who) == "admin"   ? w.admin_token
                                  : std::string(c.who) == "staff" ? w.staff_token
                                                                  : w.super_token;
        auto a = svc.call_raw(c.method, c.path, token, c.body);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
        EXPECT_TRUE(a.body.is_object() && a.body["message"].is_string()) << c.what << ": " << a.raw;
        EXPECT_EQ(stored(), before) << c.what;
        EXPECT_EQ(fingerprint(), print) << c.what;
    }
}

TEST_F(Validation, BodyOverFiveMebibytesIs413) {
    const std::string big = R"({"name":")" + std::string(5 * 1024 * 1024 + 10, 'a') + R"("})";
    auto a = svc.call_raw("POST", "/api/categories", w.admin_token, big);
    EXPECT_EQ(a.status, 413);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM categories"), 3);
}

TEST_F(Validation, RepeatedCreatesWithAClientIdAnswerTheStoredRecord) {
    const std::string cat = svc.call("GET", "/api/categories", w.admin_token).body[0]["id"];
    struct Create {
        const char* path;
        json body;
        const char* table;
    };
    const std::vector<Create> creates = {
        {"/api/tables", {{"number", "20"}, {"capacity", 2}, {"status", "EMPTY"}}, "dining_tables"},
        {"/api/categories", {{"name", "Desserts"}}, "categories"},
        {"/api/menu-items",
         {{"name", "Kulfi"},
          {"price", 90},
          {"categoryId", cat},
          {"image", "🍨"},
          {"isAvailable", true}},
         "menu_items"},
        {"/api/coupons", {{"code", "OFFLINE5"}, {"discountPercentage", 5}}, "coupons"},
    };
    for (const auto& c : creates) {
        json body = c.body;
        body["id"] = std::string("9f1c0000-0000-4000-8000-00000000000") +
                     std::to_string(&c - creates.data());
        body["restaurantId"] = w.rid;
        const int64_t before = svc.count(std::string("SELECT COUNT(*) FROM ") + c.table);
        auto first = svc.call("POST", c.path, w.admin_token, body);
        auto second = svc.call("POST", c.path, w.admin_token, body);
        ASSERT_EQ(first.status, 201) << c.path << ": " << first.raw;
        EXPECT_EQ(second.status, 200) << c.path;
        EXPECT_EQ(second.body["id"], first.body["id"]) << c.path;
        EXPECT_NE(first.body["id"], body["id"]) << c.path;
        EXPECT_EQ(svc.count(std::string("SELECT COUNT(*) FROM ") + c.table), before + 1) << c.path;
    }
}

} // namespace
