/*
 * Drives the service's HTTP API through a demo world of tokens and ids. It sends malformed,
 * hostile, oversized and colliding requests and checks that each is refused with the expected
 * status and message. Before each refused request it takes the fixture's stored() and
 * fingerprint() snapshots and compares them afterwards, so a refusal that still inserted a row or
 * changed a tracked column fails the case. Table-driven tests loop over case structs holding
 * method, path, body, caller role as text and expected outcome, mapping the role to one of the
 * world's tokens. Later tests check that values at a bound are accepted, that restaurant names
 * cannot collide on staff logins, and that creates repeated with a client id return the stored
 * record.
 */
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace plovani::testing;

namespace {

// gtest builds a new fixture object for every TEST_F, so each test starts from the world set up
// here and cases within one test share whatever earlier cases left behind.
class Validation : public ::testing::Test {
  protected:
    // Declared before w on purpose: members are built in declaration order, and w is constructed
    // from svc, so svc must exist first.
    TestService svc;
    // Supplies the tokens (admin, staff, super), the restaurant ids and the lookups for tables and
    // items that the cases build their paths and bodies from.
    DemoWorld w{svc};

    // Everything a refused request could have written to.
    int64_t stored() {
        // Adds the row counts of eight tables into one number. Any insert into one of them that is
        // not matched by a delete raises the total, so equal totals before and after a refused
        // call show that no row was added.
        return svc.count(
            "SELECT (SELECT COUNT(*) FROM restaurants) + (SELECT COUNT(*) FROM users) "
            "+ (SELECT COUNT(*) FROM dining_tables) + (SELECT COUNT(*) FROM categories) "
            "+ (SELECT COUNT(*) FROM menu_items) + (SELECT COUNT(*) FROM coupons) "
            "+ (SELECT COUNT(*) FROM orders) + (SELECT COUNT(*) FROM order_items)");
    }
    // Concatenates chosen columns of restaurants, users, menu items and system settings into one
    // text. This catches updates that a row count cannot see, such as a changed address or price.
    // The ifnull keeps a null GST rate from turning that row's concatenation into SQL NULL, which
    // group_concat would skip.
    std::string fingerprint() {
        auto& s = svc.db().prepare(
            "SELECT group_concat(x, '|') FROM (SELECT name || address || phone || gst_number || "
            "ifnull(gst_percentage, 'null') AS x FROM restaurants UNION ALL SELECT email || "
            "password_hash FROM users UNION ALL SELECT name || price || is_available FROM "
            "menu_items "
            "UNION ALL SELECT value FROM system_settings)");
        // The query yields a single aggregate row, so one step reads it all.
        s.step();
        // Copied into an owned string before run() is called on the statement, which the database
        // returns by reference rather than this function owning.
        std::string out = s.text(0);
        s.run();
        return out;
    }
};

// One refused request. The role in who picks the token, and status is the code the response must
// carry.
struct BadCase {
    const char* what;
    const char* method;
    std::string path;
    std::string body; // sent as is
    const char* who;  // "admin", "staff" or "super"
    int status;
};

// For every case the response must have the listed status, a JSON object with a text message, and
// no change to the stored rows or fingerprint.
TEST_F(Validation, BadInputsAreRefusedWithAMessageAndStoreNothing) {
    // Takes the first listed category, so the world must start with at least one; several bodies
    // below need a real category id.
    const std::string cat = svc.call("GET", "/api/categories", w.admin_token).body[0]["id"];
    const std::string item = w.item("Masala Chai");
    // Creates the staff login "dup". The "duplicate staff login" case below expects the
    // differently written " DUP@anything" to collide with it and get 409.
    ASSERT_EQ(svc.call("POST", "/api/users", w.admin_token,
                       {{"name", "Dup"}, {"email", "dup"}, {"password", "123456"}})
                  .status,
              201);
    // An order template with a bare QTY placeholder where the JSON number goes, so cases can put
    // in quantities written exactly as given.
    const std::string order_body = R"({"tableId":")" + w.table(0) +
                                   R"(","items":[{"menuItemId":")" + item +
                                   R"(","quantity":QTY}]})";
    // Copies the template and swaps the first "QTY" (3 characters) for q. For example,
    // with_qty("1.5") yields ..."quantity":1.5}]}, which is still valid JSON.
    auto with_qty = [&](const std::string& q) {
        std::string b = order_body;
        b.replace(b.find("QTY"), 3, q);
        return b;
    };
    // Cases cover unreadable JSON, wrong types, missing or out-of-range values, unknown references
    // and duplicates (409). Several bodies pair a bad field with a valid change, such as the GST
    // cases that also change address or phone. Because the fingerprint includes those columns, a
    // partial write before the refusal would fail the case. The "replay" and "edit" cases carry a
    // client order id, item prices or an edit id. The last two send an empty body and put the bad
    // value in the query text.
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
    // Each case runs against whatever the earlier cases left. They are all refusals, so the state
    // should stay as it was.
    for (const auto& c : cases) {
        // Snapshots are taken per case, so a failure names the case that wrote.
        const int64_t before = stored();
        const std::string print = fingerprint();
        // Any role other than "admin" or "staff" gets the super token; every role in the table is
        // one of the three.
        const std::string token = std::string(c.who) == "admin"   ? w.admin_token
                                  : std::string(c.who) == "staff" ? w.staff_token
                                                                  : w.super_token;
        // call_raw sends the body text untouched, which is what lets the malformed and non-object
        // bodies reach the server.
        auto a = svc.call_raw(c.method, c.path, token, c.body);
        // The raw response is streamed into the failure so a wrong status shows what the server
        // actually said.
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
        // The && short-circuits, so the message is only looked up once the body is known to be an
        // object.
        EXPECT_TRUE(a.body.is_object() && a.body["message"].is_string()) << c.what << ": " << a.raw;
        EXPECT_EQ(stored(), before) << c.what;
        EXPECT_EQ(fingerprint(), print) << c.what;
    }
}

// Like BadCase, but it holds the exact message expected instead of a status. Every hostile case
// must get 400.
struct HostileCase {
    const char* what;
    const char* method;
    std::string path;
    std::string body;
    const char* who;
    const char* message;
};

TEST_F(Validation, HostileBodiesAreRefusedWithAMessageNamingTheField) {
    const std::string cat = svc.call("GET", "/api/categories", w.admin_token).body[0]["id"];
    const std::string item = w.item("Masala Chai");
    // The settings route of the world's own restaurant, shared by the rate, address and phone
    // cases.
    const std::string settings = "/api/restaurants/" + w.rid + "/settings";
    // 10,000 characters, longer than every text bound these cases test (the largest is 2048).
    const std::string huge(10000, 'x');
    // The price goes in unquoted, so it can be a JSON number or a quoted text. For example,
    // dish(R"("0x10")") gives "price":"0x10".
    auto dish = [&](const std::string& price) {
        return R"({"name":"X","price":)" + price + R"(,"categoryId":")" + cat + R"("})";
    };
    // Prices must be below 10,000,000 (exactly ten million is refused), including 1.79e308, which
    // is a finite double near its maximum. Text prices and rates written as hex, with an exponent
    // or as "inf" are refused as not plain decimals. NUL, a line break and the C1 character U+0085
    // count as control characters. Each long-text case names the field's bound in characters. A
    // name of only non-ASCII letters such as "ÄÖÜ" has none of a-z or 0-9 and is refused for that.
    const std::vector<HostileCase> cases = {
        {"a price past every total", "POST", "/api/menu-items", dish("1.79e308"), "admin",
         "price must be below 10,000,000"},
        {"a price of ten million", "PATCH", "/api/menu-items/" + item, R"({"price":10000000})",
         "admin", "price must be below 10,000,000"},
        {"a hex price text", "POST", "/api/menu-items", dish(R"("0x10")"), "admin",
         "price must be a plain decimal number"},
        {"an exponent price text", "POST", "/api/menu-items", dish(R"("1e3")"), "admin",
         "price must be a plain decimal number"},
        {"an infinite price text", "POST", "/api/menu-items", dish(R"("inf")"), "admin",
         "price must be a plain decimal number"},
        {"a hex rate text", "PATCH", settings, R"({"gstPercentage":"0x10"})", "admin",
         "gstPercentage must be a plain decimal number"},
        {"a NUL table number", "POST", "/api/tables", R"({"number":"\u0000","capacity":2})",
         "staff", "number must not contain control characters"},
        {"a line break in a name", "POST", "/api/categories", R"({"name":"Soups\nand more"})",
         "admin", "name must not contain control characters"},
        {"a C1 control in a code", "POST", "/api/coupons",
         R"({"code":"A\u0085B","discountPercentage":5})", "admin",
         "code must not contain control characters"},
        {"a huge item name", "POST", "/api/menu-items",
         R"({"name":")" + huge + R"(","price":1,"categoryId":")" + cat + R"("})", "admin",
         "name must be at most 200 characters"},
        {"a huge description", "PATCH", "/api/menu-items/" + item,
         R"({"description":")" + huge + R"("})", "admin",
         "description must be at most 1000 characters"},
        {"a huge image text", "PATCH", "/api/menu-items/" + item, R"({"image":")" + huge + R"("})",
         "admin", "image must be at most 2048 characters"},
        {"a huge address", "PATCH", settings, R"({"address":")" + huge + R"("})", "admin",
         "address must be at most 300 characters"},
        {"a huge phone", "PATCH", settings, R"({"phone":")" + huge + R"("})", "admin",
         "phone must be at most 32 characters"},
        {"a huge staff name", "POST", "/api/users",
         R"({"name":")" + huge + R"(","email":"x","password":"123456"})", "admin",
         "name must be at most 120 characters"},
        {"a huge login name", "POST", "/api/users",
         R"({"name":"X","email":")" + huge + R"(","password":"123456"})", "admin",
         "email must be at most 64 characters"},
        {"a huge restaurant name", "POST", "/api/restaurants",
         R"({"name":")" + huge + R"(","adminEmail":"a@b.cd","adminPassword":"123456"})", "super",
         "name must be at most 120 characters"},
        {"a huge admin e-mail", "POST", "/api/restaurants",
         R"({"name":"Huge","adminEmail":")" + huge + R"(@b.cd","adminPassword":"123456"})", "super",
         "adminEmail must be at most 254 characters"},
        {"a huge sign-in e-mail", "POST", "/api/auth/login",
         R"({"email":")" + huge + R"(","password":"123456"})", "none",
         "email must be at most 254 characters"},
        {"a fractional quantity", "POST", "/api/orders",
         R"({"tableId":")" + w.table(0) + R"(","items":[{"menuItemId":")" + item +
             R"(","quantity":2.5}]})",
         "staff", "quantity must be a whole number"},
        {"a quantity past its bound", "POST", "/api/orders",
         R"({"tableId":")" + w.table(0) + R"(","items":[{"menuItemId":")" + item +
             R"(","quantity":1e12}]})",
         "staff", "quantity must be between 1 and 10000"},
        {"a name of letters no login can use", "POST", "/api/restaurants",
         R"({"name":"ÄÖÜ","adminEmail":"a@b.cd","adminPassword":"123456"})", "super",
         "The name needs at least one letter or digit (a-z, 0-9): staff logins are made from "
         "them"},
    };
    for (const auto& c : cases) {
        const int64_t before = stored();
        const std::string print = fingerprint();
        const std::string who = c.who;
        // The role "none" maps to an empty token, so the sign-in case is sent without one.
        const std::string token = who == "admin"   ? w.admin_token
                                  : who == "staff" ? w.staff_token
                                  : who == "super" ? w.super_token
                                                   : std::string();
        auto a = svc.call_raw(c.method, c.path, token, c.body);
        // Every hostile case expects 400, which is why the struct holds no status.
        EXPECT_EQ(a.status, 400) << c.what << ": " << a.raw;
        // value() returns "" when message is absent, so a missing message fails this compare
        // instead of throwing.
        EXPECT_EQ(a.body.value("message", ""), c.message) << c.what;
        EXPECT_EQ(stored(), before) << c.what;
        EXPECT_EQ(fingerprint(), print) << c.what;
    }
}

TEST_F(Validation, NoBodyMayNestDeeperThan32Levels) {
    // A body of the given levels: the member holds levels - 1 lists inside one another.
    auto nested = [](const char* member, size_t levels) {
        // For example, nested("items", 3) gives {"items":[[]]}, which is the object plus two
        // lists, three levels in all.
        return std::string(R"({")") + member + R"(":)" + std::string(levels - 1, '[') +
               std::string(levels - 1, ']') + "}";
    };
    const std::string deep = "The request body nests deeper than 32 levels";
    // One route per kind of body reader, including sign-in with no token and the batch sync route.
    // The payment path puts a table id where an order id goes.
    const struct {
        const char* method;
        std::string path;
        const char* who;
        const char* member;
    } routes[] = {
        {"POST", "/api/auth/login", "none", "email"},
        {"POST", "/api/tables", "staff", "number"},
        {"POST", "/api/orders", "staff", "items"},
        {"POST", "/api/orders/" + w.table(0) + "/complete-payment", "staff", "billedItems"},
        {"PATCH", "/api/restaurants/" + w.rid + "/settings", "admin", "address"},
        {"PUT", "/api/system-settings", "super", "settings"},
        {"POST", "/api/menu-items/bulk", "admin", "items"},
        {"POST", "/api/sync/batch", "staff", "calls"},
    };
    for (const auto& r : routes) {
        // Adds the route's path to every failure reported inside this iteration.
        SCOPED_TRACE(r.path);
        const std::string who = r.who;
        const std::string token = who == "admin"   ? w.admin_token
                                  : who == "staff" ? w.staff_token
                                  : who == "super" ? w.super_token
                                                   : std::string();
        // Taken once per route, so all three calls below (33 levels, a million levels and 32
        // levels) must leave the state unchanged.
        const int64_t before = stored();
        const std::string print = fingerprint();
        // 33 is one past the bound. A million levels is about 2,000,000 bytes of brackets, still
        // under the 5 MiB body limit, so it must reach the depth refusal rather than the size
        // refusal.
        for (size_t levels : {33, 1'000'000}) {
            auto a = svc.call_raw(r.method, r.path, token, nested(r.member, levels));
            EXPECT_EQ(a.status, 400) << levels << ": " << a.raw;
            EXPECT_EQ(a.body.value("message", ""), deep) << levels;
        }
        // At the bound the body is read, and refused for what it holds (or, for the payment,
        // for the order it names).
        auto at_bound = svc.call_raw(r.method, r.path, token, nested(r.member, 32));
        // Any 4xx is accepted: at 32 levels the body is parsed and then refused for its content,
        // which differs by route.
        EXPECT_EQ(at_bound.status / 100, 4) << at_bound.raw;
        // Shows the 32-level body got past the depth check rather than hitting it.
        EXPECT_NE(at_bound.body.value("message", ""), deep);
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(fingerprint(), print);
    }
    // Brackets in texts, escaped quotes among them, are no levels.
    const std::string brackets = R"(\"[{)" + std::string(60, '[') + R"(\\)";
    // The member x adds three real list levels (four with the object), well under the bound, and
    // must not stop the create.
    auto category = svc.call_raw("POST", "/api/categories", w.admin_token,
                                 R"({"name":")" + brackets + R"(","x":[[[]]]})");
    EXPECT_EQ(category.status, 201) << category.raw;
    // The decoded name: a quote, "[{", 60 brackets and one backslash.
    EXPECT_EQ(category.body["name"], "\"[{" + std::string(60, '[') + "\\");
    // Refused bodies are no sign-in attempts: after more of them than the address may fail,
    // the account still signs in at once.
    for (int i = 0; i < 40; ++i) {
        // 40 levels is past the bound, so each call is refused before any password is checked.
        ASSERT_EQ(svc.call_raw("POST", "/api/auth/login", "", nested("password", 40)).status, 400);
    }
    auto login = svc.call("POST", "/api/auth/login", "",
                          {{"email", "admin@plovani.demo"}, {"password", kPassword}});
    // Succeeds only if none of the 40 refusals counted as failed sign-ins.
    EXPECT_EQ(login.status, 200) << login.raw;
}

TEST_F(Validation, TextBoundsCountCharactersNotBytes) {
    // Builds a text of n copies of unit.
    auto repeat = [](const std::string& unit, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i)
            out += unit;
        return out;
    };
    // With a 3-byte unit, counting bytes would show: 32 digits are 96 bytes, yet the phone case
    // below must accept them and refuse 33.
    const std::string digit = "१"; // DEVANAGARI DIGIT ONE, 3 bytes
    const std::string dish = "🍲";  // 4 bytes
    const std::string item = "/api/menu-items/" + w.item("Masala Chai");
    const std::string settings = "/api/restaurants/" + w.rid + "/settings";
    // One line of one chai, reused by the pending order and the edit case.
    const json chai = json::array({{{"menuItemId", w.item("Masala Chai")}, {"quantity", 1}}});
    // A real unpaid order, so the payment route in the table below names an order that exists.
    auto pending =
        svc.call("POST", "/api/orders", w.staff_token, {{"tableId", w.table(0)}, {"items", chai}});
    ASSERT_EQ(pending.status, 201) << pending.raw;
    const std::string payment =
        "/api/orders/" + pending.body["id"].get<std::string>() + "/complete-payment";
    // Each entry gives a field's bound in characters, the multi-byte unit used to reach it, a
    // builder that puts the text into a full body, and the status expected at the bound.
    const struct {
        const char* method;
        std::string path;
        const char* who;
        const char* field;
        size_t max;
        std::string unit;
        std::function<json(const std::string&)> body;
        int accepted; // the status of the body at the bound
    } bounds[] = {
        {"POST", "/api/tables", "staff", "number", 32, digit,
         [](const std::string& t) {
             return json{{"number", t}, {"capacity", 2}};
         },
         201},
        {"PATCH", settings, "admin", "phone", 32, digit,
         [](const std::string& t) {
             return json{{"phone", t}};
         },
         200},
        {"PATCH", settings, "admin", "gstNumber", 32, digit,
         [](const std::string& t) {
             return json{{"gstNumber", t}};
         },
         200},
        {"POST", "/api/coupons", "admin", "code", 40, dish,
         [](const std::string& t) {
             return json{{"code", t}, {"discountPercentage", 5}};
         },
         201},
        {"PUT", "/api/system-settings", "super", "supportNumber", 40, dish,
         [](const std::string& t) {
             return json{{"settings", {{"supportNumber", t}}}};
         },
         200},
        {"POST", "/api/users", "admin", "name", 120, dish,
         [](const std::string& t) {
             return json{{"name", t}, {"email", "wide"}, {"password", "123456"}};
         },
         201},
        {"PATCH", "/api/restaurants/" + w.other_rid + "/settings", "super", "name", 120, dish,
         [](const std::string& t) {
             // Swaps the first emoji (4 bytes) for "Z". The character count stays the same, and
             // the name now holds a letter a-z, which the hostile cases show a restaurant name
             // needs. It renames the other restaurant, leaving the world's own name as it is.
             return json{{"name", "Z" + t.substr(4)}};
         },
         200},
        {"POST", "/api/categories", "admin", "name", 200, dish,
         [](const std::string& t) {
             return json{{"name", t}};
         },
         201},
        {"POST", "/api/auth/login", "none", "email", 254, dish,
         [](const std::string& t) {
             // At the bound the e-mail passes validation, and 401 follows only because no account
             // has it.
             return json{{"email", t}, {"password", "123456"}};
         },
         401},
        {"PATCH", "/api/users/" + w.staff_id + "/password", "staff", "password", 256, dish,
         [](const std::string& t) {
             // The staff user changes their own password. The at-bound call actually sets it,
             // after which nothing else in this test signs in as staff.
             return json{{"password", t}};
         },
         200},
        {"PATCH", settings, "admin", "address", 300, dish,
         [](const std::string& t) {
             return json{{"address", t}};
         },
         200},
        {"PATCH", item, "admin", "description", 1000, dish,
         [](const std::string& t) {
             return json{{"description", t}};
         },
         200},
        {"PATCH", item, "admin", "image", 2048, dish,
         [](const std::string& t) {
             return json{{"image", t}};
         },
         200},
        {"POST", payment, "staff", "paymentMethod", 32, digit,
         [](const std::string& t) {
             // The over-bound call must leave the order unpaid, so the at-bound call can still
             // complete the payment with 200.
             return json{{"paymentMethod", t}};
         },
         200},
        {"POST", "/api/orders", "staff", "editId", 100, dish,
         [&](const std::string& t) {
             // Uses a fixed client id and the second table, with an empty base, so the at-bound
             // call creates a new order (201).
             return json{{"tableId", w.table(1)},
                         {"id", "0f6c2a52-6f1e-4c1b-9a43-8d2b1c9e7a10"},
                         {"editId", t},
                         {"items", chai},
                         {"baseItems", json::array()}};
         },
         201},
    };
    // Entries run in table order, and each at-bound success (a table, a coupon, a user, a category
    // and so on) stays stored for the entries after it.
    for (const auto& b : bounds) {
        SCOPED_TRACE(std::string(b.path) + " " + b.field);
        const std::string who = b.who;
        const std::string token = who == "admin"   ? w.admin_token
                                  : who == "staff" ? w.staff_token
                                  : who == "super" ? w.super_token
                                                   : std::string();
        const int64_t before = stored();
        const std::string print = fingerprint();
        // Sends max + 1 units. The status and exact message must come back, for example "phone
        // must be at most 32 characters".
        auto over = svc.call(b.method, b.path, token, b.body(repeat(b.unit, b.max + 1)));
        EXPECT_EQ(over.status, 400) << over.raw;
        EXPECT_EQ(over.body.value("message", ""), std::string(b.field) + " must be at most " +
                                                      std::to_string(b.max) + " characters");
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(fingerprint(), print);
        // Exactly max units must get past the bound. The raw text is cut to 300 characters because
        // some bodies run to several kilobytes.
        auto at = svc.call(b.method, b.path, token, b.body(repeat(b.unit, b.max)));
        EXPECT_EQ(at.status, b.accepted) << at.raw.substr(0, 300);
    }
}

TEST_F(Validation, AnOrderAtEveryBoundKeepsFiniteTotals) {
    const std::string cat = svc.call("GET", "/api/categories", w.admin_token).body[0]["id"];
    // A price just under the 10,000,000 bound, sent as text.
    auto dish = svc.call("POST", "/api/menu-items", w.admin_token,
                         {{"name", "Gold"}, {"price", "9999999.99"}, {"categoryId", cat}});
    ASSERT_EQ(dish.status, 201) << dish.raw;
    json lines = json::array();
    // 500 lines of 10,000 each at 9,999,999.99 come to about 4.99999999×10^13. The order at every
    // bound must still report that total as a number.
    for (int i = 0; i < 500; ++i)
        lines.push_back({{"menuItemId", dish.body["id"]}, {"quantity", 10000}});
    auto order =
        svc.call("POST", "/api/orders", w.staff_token, {{"tableId", w.table(0)}, {"items", lines}});
    ASSERT_EQ(order.status, 201) << order.raw.substr(0, 300);
    EXPECT_TRUE(order.body["finalAmount"].is_number());
    // 501 lines, one past the line bound, on the second table.
    lines.push_back(lines[0]);
    auto over =
        svc.call("POST", "/api/orders", w.staff_token, {{"tableId", w.table(1)}, {"items", lines}});
    EXPECT_EQ(over.status, 400);
    EXPECT_EQ(over.body["message"], "items must hold at most 500 lines");
    // Paying the order with an empty body makes it paid, so the analytics reads below include it.
    ASSERT_EQ(svc.call("POST",
                       "/api/orders/" + order.body["id"].get<std::string>() + "/complete-payment",
                       w.staff_token, json::object())
                  .status,
              200);
    auto figures = svc.call("GET", "/api/restaurants/" + w.rid + "/analytics", w.admin_token);
    // JSON has no infinity or NaN, so a total that overflowed would not come back as a number.
    EXPECT_TRUE(figures.body["todayRevenue"].is_number()) << figures.raw;
    auto network = svc.call("GET", "/api/restaurants/analytics/global", w.super_token);
    EXPECT_TRUE(network.body["overview"]["totalRevenue"].is_number()) << network.raw;
}

TEST_F(Validation, RestaurantNamesGiveStaffLoginsOfTheirOwn) {
    // Creates the venue whose letters and digits the following names are checked against.
    auto first = svc.call(
        "POST", "/api/restaurants", w.super_token,
        {{"name", "Cafe One"}, {"adminEmail", "one@cafe.test"}, {"adminPassword", "123456"}});
    ASSERT_EQ(first.status, 201) << first.raw;
    const std::string expected =
        "Another restaurant's name or staff logins use the same letters and digits, which would "
        "give both the same staff logins; choose a different name";
    // Differs only in case and punctuation, so it reduces to the same letters and digits and gets
    // 409.
    auto second = svc.call(
        "POST", "/api/restaurants", w.super_token,
        {{"name", "cafe-one"}, {"adminEmail", "two@cafe.test"}, {"adminPassword", "123456"}});
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.body["message"], expected);
    // A rename of another venue onto those letters is refused the same way as a create.
    auto rename = svc.call("PATCH", "/api/restaurants/" + w.other_rid + "/settings", w.super_token,
                           {{"name", "CAFE ONE!"}});
    EXPECT_EQ(rename.status, 409);
    EXPECT_EQ(rename.body["message"], expected);
    // Renaming within the same letters is no collision with itself.
    EXPECT_EQ(svc.call("PATCH",
                       "/api/restaurants/" + first.body["id"].get<std::string>() + "/settings",
                       w.super_token, {{"name", "CAFE-ONE"}})
                  .status,
              200);
    // The other venue is renamed to fresh letters and succeeds, showing the refusal above came
    // from the collision.
    EXPECT_EQ(svc.call("PATCH", "/api/restaurants/" + w.other_rid + "/settings", w.super_token,
                       {{"name", "second venue"}})
                  .status,
              200);
    // A taken staff login is refused without saying whose it is.
    auto admin = svc.login("one@cafe.test", "123456");
    // Creates the staff login anna under the new venue.
    ASSERT_EQ(svc.call("POST", "/api/users", admin,
                       {{"name", "Anna"}, {"email", "anna"}, {"password", "123456"}})
                  .status,
              201);
    // Differs from "anna" only in case, so it is taken.
    auto again = svc.call("POST", "/api/users", admin,
                          {{"name", "Anna"}, {"email", "Anna"}, {"password", "123456"}});
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body["message"], "This login name is already taken; choose another");
}

// Like the earlier cases, but the body is JSON built by svc.call, and both the status and the
// exact message are checked.
struct AccountCase {
    const char* what;
    const char* method;
    std::string path;
    json body;
    const char* who;
    int status;
    std::string message;
};

// Every login the service makes can sign in, and no login or name can take another's.
TEST_F(Validation, AccountsAndNamesThatWouldBreakALoginAreRefusedAndStoreNothing) {
    const std::string settings = "/api/restaurants/" + w.rid + "/settings";
    // Created before the rename. The sign-in at the end uses the login built from the earlier
    // name.
    ASSERT_EQ(svc.call("POST", "/api/users", w.admin_token,
                       {{"name", "Anna"}, {"email", "anna"}, {"password", "123456"}})
                  .status,
              201);
    // Renamed: its staff keep the logins of the earlier name.
    ASSERT_EQ(svc.call("PATCH", settings, w.super_token, {{"name", "Harbour Kitchen"}}).status,
              200);
    const std::string letters =
        "Another restaurant's name or staff logins use the same letters and digits, which would "
        "give both the same staff logins; choose a different name";
    const std::string kept =
        "Addresses ending in @plovani.staff are kept for staff logins; use another address for "
        "the admin";
    const std::string rule =
        "A login name may hold only the letters a-z, the digits 0-9, \".\", \"_\" and \"-\"";
    // A new venue with the given name and admin e-mail and a fixed password.
    auto venue = [](const char* name, const char* email) {
        return json{{"name", name}, {"adminEmail", email}, {"adminPassword", "123456"}};
    };
    // Login prefixes with a non-ASCII letter, a blank or an apostrophe break the character rule
    // (400). A new venue or a rename onto the letters of the earlier name collides with the logins
    // the renamed staff still hold (409). An admin e-mail in the staff-login domain, in any case,
    // is refused (400).
    const std::vector<AccountCase> cases = {
        {"a prefix with a letter outside ASCII",
         "POST",
         "/api/users",
         {{"name", "Zoë"}, {"email", "zoë"}, {"password", "123456"}},
         "admin",
         400,
         rule},
        {"a prefix with a blank inside",
         "POST",
         "/api/users",
         {{"name", "Zoe"}, {"email", "zoe m"}, {"password", "123456"}},
         "admin",
         400,
         rule},
        {"a prefix with an apostrophe",
         "POST",
         "/api/users",
         {{"name", "O"}, {"email", "o'brien"}, {"password", "123456"}},
         "admin",
         400,
         rule},
        {"a new venue on the letters of renamed staff logins", "POST", "/api/restaurants",
         venue("Plovani Demo Bistro", "new@venue.test"), "super", 409, letters},
        {"a rename onto those letters",
         "PATCH",
         "/api/restaurants/" + w.other_rid + "/settings",
         {{"name", "plovani-demo-bistro"}},
         "super",
         409,
         letters},
        {"an admin e-mail in the staff-login domain", "POST", "/api/restaurants",
         venue("Spice Route Two", "bob.spiceroutetwo@plovani.staff"), "super", 400, kept},
        {"the same in capitals", "POST", "/api/restaurants",
         venue("Spice Route Two", "Bob.SpiceRouteTwo@Plovani.Staff"), "super", 400, kept},
        {"an admin moved into the staff-login domain",
         "PATCH",
         "/api/restaurants/" + w.other_rid + "/settings",
         {{"name", "Second Venue"}, {"email", "owner.secondvenue@plovani.staff"}},
         "super",
         400,
         kept},
    };
    for (const auto& c : cases) {
        const int64_t before = stored();
        const std::string print = fingerprint();
        const std::string who = c.who;
        // Any role other than "admin" gets the super token.
        auto a = svc.call(c.method, c.path, who == "admin" ? w.admin_token : w.super_token, c.body);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
        EXPECT_EQ(a.body.value("message", ""), c.message) << c.what;
        EXPECT_EQ(stored(), before) << c.what;
        EXPECT_EQ(fingerprint(), print) << c.what;
    }
    // Renaming back onto the letters its own staff hold is no collision.
    EXPECT_EQ(svc.call("PATCH", settings, w.super_token, {{"name", "Plovani Demo Bistro"}}).status,
              200);
    // After renaming back, the login built before the first rename still signs in.
    auto anna =
        svc.call("POST", "/api/auth/login", "",
                 {{"email", "anna.plovanidemobistro@plovani.staff"}, {"password", "123456"}});
    EXPECT_EQ(anna.status, 200) << anna.raw;
}

// The admin's settings screen sends the name it read; a rename since then must not fail the
// save or be undone by it.
TEST_F(Validation, AnAdminsSettingsSaveIgnoresTheName) {
    const std::string settings = "/api/restaurants/" + w.rid + "/settings";
    // The super renames first, so the admin's later save carries an out-of-date name.
    ASSERT_EQ(svc.call("PATCH", settings, w.super_token, {{"name", "Harbour Kitchen"}}).status,
              200);
    // Sends the name read before the rename, together with real changes.
    auto save = svc.call("PATCH", settings, w.admin_token,
                         {{"name", "Plovani Demo Bistro"}, {"gstNumber", "G-9"}, {"phone", "123"}});
    EXPECT_EQ(save.status, 200) << save.raw;
    // The name stays as the super set it, while the other fields in the same save are stored.
    EXPECT_EQ(save.body["name"], "Harbour Kitchen");
    auto read = svc.call("GET", "/api/restaurants/" + w.rid, w.admin_token);
    EXPECT_EQ(read.body["name"], "Harbour Kitchen");
    EXPECT_EQ(read.body["phone"], "123");
}

TEST_F(Validation, BodyOverFiveMebibytesIs413) {
    // The name alone is 5 × 1024 × 1024 + 10 = 5,242,890 bytes, so with its wrapper the body
    // passes the 5 MiB limit.
    const std::string big = R"({"name":")" + std::string(5 * 1024 * 1024 + 10, 'a') + R"("})";
    auto a = svc.call_raw("POST", "/api/categories", w.admin_token, big);
    EXPECT_EQ(a.status, 413);
    // Nothing was stored, so the table keeps the 3 categories this test expects of a fresh world.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM categories"), 3);
}

TEST_F(Validation, RepeatedCreatesWithAClientIdAnswerTheStoredRecord) {
    const std::string cat = svc.call("GET", "/api/categories", w.admin_token).body[0]["id"];
    // One create: its route, its body without the client id, and the table its row goes into.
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
        // The suffix is the entry's index in the vector (0 to 3), found by pointer difference, so
        // each create gets a different client id.
        body["id"] = std::string("9f1c0000-0000-4000-8000-00000000000") +
                     std::to_string(&c - creates.data());
        body["restaurantId"] = w.rid;
        const int64_t before = svc.count(std::string("SELECT COUNT(*) FROM ") + c.table);
        auto first = svc.call("POST", c.path, w.admin_token, body);
        // The identical body again, client id included.
        auto second = svc.call("POST", c.path, w.admin_token, body);
        ASSERT_EQ(first.status, 201) << c.path << ": " << first.raw;
        // A repeat answers 200 rather than 201 and returns the record stored the first time.
        EXPECT_EQ(second.status, 200) << c.path;
        EXPECT_EQ(second.body["id"], first.body["id"]) << c.path;
        // The stored id differs from the client's id, so the response id is not an echo of the
        // request.
        EXPECT_NE(first.body["id"], body["id"]) << c.path;
        // Two posts add exactly one row.
        EXPECT_EQ(svc.count(std::string("SELECT COUNT(*) FROM ") + c.table), before + 1) << c.path;
    }
}

} // namespace
