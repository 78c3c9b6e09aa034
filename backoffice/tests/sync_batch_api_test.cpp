// The offline replay's batch: its calls made in order through the real routes, each as if it had
// come alone, over HTTP against a fresh database.
#include "db/demo_seed.hpp"
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <regex>

using namespace plovani::testing;

namespace {

// Builds one batch call. When body is null the call has no body key at all, which World::learn and
// the lone replay check for.
json call(const std::string& method, const std::string& path, const json& body = nullptr) {
    json c = {{"method", method}, {"path", path}};
    if (!body.is_null())
        c["body"] = body;
    return c;
}

// The whole batch goes as one POST, and its answer's results hold one entry per call that was
// made.
Answer send_batch(TestService& svc, const std::string& token, const json& calls) {
    return svc.call("POST", "/api/sync/batch", token, {{"calls", calls}});
}

// Gives the statuses in call order. A batch that stops early answers fewer entries than it had
// calls.
std::vector<int> statuses(const Answer& a) {
    std::vector<int> out;
    for (const auto& r : a.body["results"])
        out.push_back(r["status"]);
    return out;
}

// Builds a table creation body that carries the given client id.
json table_body(const std::string& id, const std::string& number, const std::string& rid) {
    return {{"id", id},
            {"number", number},
            {"capacity", 4},
            {"restaurantId", rid},
            {"status", "EMPTY"}};
}

// Names every service id the way the caller knew it (its client id, a demo record's name), and
// any other id by its first appearance; clock fields are left out. Two services given the same
// calls then tell the same story.
class Namer {
  public:
    void name(const std::string& id, const std::string& as) { names_[id] = as; }
    // Walks objects and arrays recursively and drops every key that ends in "At", such as
    // createdAt or deletedAt, so clock values never make two worlds differ.
    json operator()(const json& v) {
        if (v.is_object()) {
            json out = json::object();
            for (const auto& [key, value] : v.items()) {
                if (!key.ends_with("At"))
                    out[key] = (*this)(value);
            }
            return out;
        }
        if (v.is_array()) {
            json out = json::array();
            for (const auto& value : v)
                out.push_back((*this)(value));
            return out;
        }
        if (v.is_string() && std::regex_match(v.get<std::string>(), kUuid)) {
            // An unseen UUID is named by the map's size at that moment, so with 12 names known it
            // becomes "id#12". Names therefore follow the order of first appearance. Both worlds
            // must be walked in the same order and start with the same number of names.
            auto [it, added] = names_.try_emplace(v, "id#" + std::to_string(names_.size()));
            return it->second;
        }
        return v;
    }

  private:
    // Matches any lowercase UUID shape, whatever its version. Client ids such as "order-b" do not
    // match and pass through unchanged.
    const std::regex kUuid{"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"};
    std::map<std::string, std::string> names_;
};

// One service with the demo world, its records named for comparison.
struct World {
    TestService svc;
    DemoWorld w{svc};
    Namer named;

    // Demo records get different random ids in each service. Naming them by restaurant, table
    // number, item name, category name and coupon code makes them compare equal.
    World() {
        named.name(w.rid, "restaurant");
        for (const auto& t : w.tables)
            named.name(t["id"], "table " + t["number"].get<std::string>());
        for (const auto& i : w.items)
            named.name(i["id"], i["name"]);
        for (const auto& c : svc.call("GET", "/api/categories", w.admin_token).body)
            named.name(c["id"], c["name"]);
        for (const auto& c : svc.call("GET", "/api/coupons", w.admin_token).body)
            named.name(c["id"], c["code"]);
    }

    // The calls with {rid} filled in.
    json calls_of(std::string text) const {
        // Replaces every occurrence of {rid}, five characters each time, before parsing, so it may
        // stand inside any string of the JSON.
        for (size_t at; (at = text.find("{rid}")) != std::string::npos;)
            text.replace(at, 5, w.rid);
        return json::parse(text);
    }

    // Names the record a creation answered by the client id it was sent with.
    void learn(const json& sent, const Answer& a) {
        // Only a 2xx answer to a call that sent its own id is learned. The record's service id is
        // then named by that client id.
        if (sent.contains("body") && sent["body"].contains("id") && a.status / 100 == 2)
            named.name(a.body["id"], sent["body"]["id"]);
    }

    // Reads the five lists as admin, always in the same order, and names them so that two worlds
    // can be compared whole.
    json records() {
        json out;
        for (const char* path :
             {"/api/tables", "/api/categories", "/api/menu-items", "/api/coupons", "/api/orders"}) {
            out[path] = named(svc.call("GET", path, w.admin_token).body);
        }
        return out;
    }
};

// Each test gets one service with the demo world. tables() reads the count straight from the
// database file.
class SyncBatch : public ::testing::Test {
  protected:
    TestService svc;
    DemoWorld w{svc};

    int64_t tables() { return svc.count("SELECT COUNT(*) FROM dining_tables"); }
};

// The same calls go one by one to one service and as a single batch to another. Statuses, named
// answers and named records must all agree between the two.
TEST(SyncBatchOutcome, AMixedBatchEndsAsItsCallsOneByOne) {
    // A table, an order on it and its payment, a category, an item in it and its change, a
    // coupon, then every one of them deleted; records named by client ids throughout, one of
    // them percent-encoded in the path.
    const std::string calls = R"([
      {"method": "POST", "path": "/tables", "body": {"id": "tafel één", "number": "B1",
        "capacity": 4, "restaurantId": "{rid}", "status": "EMPTY"}},
      {"method": "POST", "path": "/categories", "body": {"id": "cat-b", "name": "Batch",
        "restaurantId": "{rid}"}},
      {"method": "POST", "path": "/menu-items", "body": {"id": "item-b", "name": "Kheer",
        "price": 80, "categoryId": "cat-b", "image": "🍮", "isAvailable": true,
        "restaurantId": "{rid}"}},
      {"method": "POST", "path": "/orders", "body": {"id": "order-b", "restaurantId": "{rid}",
        "tableId": "tafel één", "items": [{"menuItemId": "item-b", "quantity": 2, "price": 80}],
        "couponCode": null, "editId": "edit-b", "baseItems": [], "couponPercentage": null,
        "gstRate": 5}},
      {"method": "POST", "path": "/orders/order-b/complete-payment", "body": {"id": "order-b",
        "paymentMethod": "CARD", "billedAmount": 168}},
      {"method": "PATCH", "path": "/menu-items/item-b", "body": {"id": "item-b", "name": "Kheer",
        "price": 90, "categoryId": "cat-b", "image": "🍮", "isAvailable": false}},
      {"method": "POST", "path": "/coupons", "body": {"id": "coupon-b", "code": "BATCH5",
        "discountPercentage": 5, "restaurantId": "{rid}"}},
      {"method": "DELETE", "path": "/coupons/coupon-b"},
      {"method": "DELETE", "path": "/menu-items/item-b"},
      {"method": "DELETE", "path": "/categories/cat-b"},
      {"method": "DELETE", "path": "/tables/tafel%20%C3%A9%C3%A9n"}
    ])";
    // Each creation answers 201; the payment, the item's change and every deletion answer 200.
    const std::vector<int> expected = {201, 201, 201, 201, 200, 200, 201, 200, 200, 200, 200};

    World lone, batched;
    json lone_answers = json::array();
    for (const auto& c : lone.calls_of(calls)) {
        // A call without a body key is sent with an empty body.
        const std::string body = c.contains("body") ? c["body"].dump() : "";
        // Batch paths leave out the /api prefix, which the lone calls have to add.
        auto a = lone.svc.call_raw(c["method"], "/api" + c["path"].get<std::string>(),
                                   lone.w.admin_token, body);
        lone.learn(c, a);
        lone_answers.push_back({{"status", a.status}, {"body", a.body}});
    }

    const json batch_calls = batched.calls_of(calls);
    auto a = send_batch(batched.svc, batched.w.admin_token, batch_calls);
    ASSERT_EQ(a.status, 200) << a.raw;
    ASSERT_EQ(statuses(a), expected) << a.raw;
    for (size_t i = 0; i < batch_calls.size(); ++i) {
        // Wraps each batch result as an Answer so that learn names its records the same way as in
        // the lone replay.
        Answer one{a.body["results"][i]["status"], a.body["results"][i]["body"], "", {}};
        batched.learn(batch_calls[i], one);
    }

    std::vector<int> lone_statuses;
    for (const auto& r : lone_answers)
        lone_statuses.push_back(r["status"]);
    EXPECT_EQ(lone_statuses, expected) << lone_answers.dump(1);
    // Each world's answers are named by its own Namer, so equal JSON means the same story told
    // with different service ids.
    const json answers = batched.named(a.body["results"]);
    EXPECT_EQ(answers, lone.named(lone_answers));
    const json records = batched.records();
    EXPECT_EQ(records, lone.records());
    // The order sat on the new table, took the new item, and was paid by card at the bill's
    // amount; the table is gone since.
    EXPECT_EQ(answers[3]["body"]["tableId"], "tafel één");
    EXPECT_EQ(answers[3]["body"]["items"][0]["menuItemId"], "item-b");
    const auto& order = records["/api/orders"][0];
    EXPECT_EQ(order["id"], "order-b");
    EXPECT_EQ(order["status"], "COMPLETED");
    EXPECT_EQ(order["paymentMethod"], "CARD");
    // Two Kheer at 80 make 160, and the order's 5% GST adds 8. That gives 168, the amount the
    // payment call bills.
    EXPECT_DOUBLE_EQ(order["finalAmount"], 168);
}

// In each row the second of three calls fails in its own way. The batch still answers 200 but
// stops at that call, so the third call is never made.
TEST_F(SyncBatch, AFailureOrAnEndedSessionEndsTheBatch) {
    struct Row {
        const char* what;
        // Installed in the database before the batch: how the second call comes to fail.
        const char* fault;
        json second;
        int second_status;
    };
    const std::vector<Row> rows = {
        {"the database fails the coupon's write",
         "CREATE TRIGGER fault BEFORE INSERT ON coupons BEGIN INSERT INTO no_such_table VALUES "
         "(1); END",
         call("POST", "/coupons", {{"id", "stop"}, {"code", "STOP"}, {"discountPercentage", 5}}),
         500},
        {"the first table's write ends every session, as a sign-out elsewhere would",
         "CREATE TRIGGER fault AFTER INSERT ON dining_tables BEGIN DELETE FROM sessions; END",
         call("POST", "/tables", table_body("second", "S", w.rid)), 401},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs a fresh token, because the second row's trigger deletes every session and
        // any earlier token would no longer work.
        const std::string token = svc.login(plovani::db::kDemoAdminEmail, kPassword);
        svc.db().exec(row.fault);
        const int64_t before = tables();
        // The expected status goes into the first and third tables' ids and numbers, which keeps
        // one row's tables apart from the other row's.
        const std::string n = std::to_string(row.second_status);
        auto a = send_batch(svc, token,
                            {call("POST", "/tables", table_body("first-" + n, "F" + n, w.rid)),
                             row.second,
                             call("POST", "/tables", table_body("third-" + n, "T" + n, w.rid))});
        // The trigger is dropped before any assertion can end the test, so it never outlives its
        // own row.
        svc.db().exec("DROP TRIGGER fault");
        ASSERT_EQ(a.status, 200) << a.raw;
        EXPECT_EQ(statuses(a), (std::vector<int>{201, row.second_status})) << a.raw;
        // The first table is made and kept; the third is never made.
        EXPECT_EQ(tables(), before + 1) << "only the first call was made";
        // In the first row the trigger aborts the coupon's insert. In the second row no coupon
        // call is sent at all.
        EXPECT_EQ(svc.count("SELECT COUNT(*) FROM coupons WHERE code = 'STOP'"), 0);
    }
}

// A staff member's batch that mixes allowed and refused calls. Each refusal answers 4xx with a
// message, and the batch still runs to its end.
TEST_F(SyncBatch, RefusedCallsAreAnsweredAndTheBatchGoesOn) {
    // The order placed here keeps table 0 busy. Deleting that table is refused with 409 until the
    // batch itself pays the order.
    const std::string busy = w.table(0);
    auto placed = svc.call("POST", "/api/orders", w.staff_token,
                           {{"restaurantId", w.rid},
                            {"tableId", busy},
                            {"items", {{{"menuItemId", w.item("Masala Chai")}, {"quantity", 1}}}}});
    ASSERT_EQ(placed.status, 201) << placed.raw;
    const std::string order = placed.body["id"];
    // One Masala Chai at 40.
    const json chai = {{"menuItemId", w.item("Masala Chai")}, {"quantity", 1}, {"price", 40}};
    struct Row {
        const char* what;
        json call;
        int status;
    };
    // A staff member's replay: floor calls go through, the menu and coupons are the admin's.
    const std::vector<Row> rows = {
        {"an order on a free table",
         call("POST", "/orders",
              {{"id", "order-s"},
               {"restaurantId", w.rid},
               {"tableId", w.table(1)},
               {"items", {chai}},
               {"couponCode", nullptr},
               {"editId", "edit-s"},
               {"baseItems", json::array()}}),
         201},
        {"its payment",
         call("POST", "/orders/order-s/complete-payment", {{"paymentMethod", "CASH"}}), 200},
        {"a table that does not exist", call("DELETE", "/tables/no-such-table"), 404},
        {"a table under an open order", call("DELETE", "/tables/" + busy), 409},
        {"a category", call("POST", "/categories", {{"id", "cat-s"}, {"name", "Staff"}}), 403},
        {"a menu item",
         call("POST", "/menu-items",
              {{"id", "item-s"}, {"name", "Tea"}, {"price", 10}, {"categoryId", "cat-s"}}),
         403},
        {"a change of an item",
         call("PATCH", "/menu-items/" + w.item("Masala Chai"), {{"price", 1}}), 403},
        {"a deletion of an item", call("DELETE", "/menu-items/" + w.item("Masala Chai")), 403},
        {"a coupon",
         call("POST", "/coupons",
              {{"id", "coupon-s"}, {"code", "STAFF"}, {"discountPercentage", 5}}),
         403},
        {"an order with no lines",
         call("POST", "/orders", {{"restaurantId", w.rid}, {"tableId", w.table(2)}}), 400},
        {"the open order's payment",
         call("POST", "/orders/" + order + "/complete-payment", {{"paymentMethod", "UPI"}}), 200},
        {"the table it freed", call("DELETE", "/tables/" + busy), 200},
    };
    json calls = json::array();
    std::vector<int> expected;
    // Calls and their expected statuses are built side by side from the rows, in the same order.
    for (const auto& row : rows) {
        calls.push_back(row.call);
        expected.push_back(row.status);
    }
    // Counted before the batch, since the staff member's category call must leave the count
    // unchanged.
    const int64_t categories = svc.count("SELECT COUNT(*) FROM categories");
    auto a = send_batch(svc, w.staff_token, calls);
    ASSERT_EQ(a.status, 200) << a.raw;
    ASSERT_EQ(statuses(a), expected) << a.raw;
    for (size_t i = 0; i < rows.size(); ++i) {
        const json& body = a.body["results"][i]["body"];
        // Every refused call must answer with a text message.
        if (rows[i].status >= 400) {
            EXPECT_TRUE(body["message"].is_string()) << rows[i].what << ": " << body;
        }
    }
    // The second result is the payment of order-s, the order placed by the first call of the same
    // batch.
    EXPECT_EQ(a.body["results"][1]["body"]["status"], "COMPLETED");
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM categories"), categories);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM coupons WHERE code = 'STAFF'"), 0);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM menu_items WHERE price = 1 OR name = 'Tea'"), 0);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM orders WHERE id = '" + order +
                        "' AND status = 'COMPLETED' AND payment_method = 'UPI'"),
              1);
    // The table freed by the UPI payment is removed by the batch's last call.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM dining_tables WHERE id = '" + busy + "'"), 0);
}

// The terminal never heard the first answer and sends the same batch again: the records it made
// and deleted stay made and deleted. Only the change of an item that a later call deleted finds
// nothing, which the terminal knows from its own queue.
TEST_F(SyncBatch, ABatchSentAgainAfterItsAnswerWasLostFindsItsWorkDone) {
    struct Row {
        const char* what;
        json call;
        int first, again;
    };
    // first is each call's status on the first send and again its status when the same batch is
    // sent again. Creations answer 201 and then 200 once their record is found already made. The
    // table answers 201 both times, because deleting it removes the row and the second send makes
    // it again before deleting it once more.
    const std::vector<Row> rows = {
        {"a category", call("POST", "/categories", {{"id", "cat-r"}, {"name", "Replayed"}}), 201,
         200},
        {"an item in it",
         call("POST", "/menu-items",
              {{"id", "item-r"}, {"name", "Kulfi"}, {"price", 90}, {"categoryId", "cat-r"}}),
         201, 200},
        {"another item in it",
         call("POST", "/menu-items",
              {{"id", "item-s"}, {"name", "Lassi"}, {"price", 70}, {"categoryId", "cat-r"}}),
         201, 200},
        {"a change of the first item",
         call("PATCH", "/menu-items/item-r", {{"name", "Malai Kulfi"}, {"price", 95}}), 200, 404},
        {"the first item deleted", call("DELETE", "/menu-items/item-r"), 200, 200},
        {"the category deleted with the other item", call("DELETE", "/categories/cat-r"), 200, 200},
        {"a coupon",
         call("POST", "/coupons",
              {{"id", "coupon-r"}, {"code", "AGAIN"}, {"discountPercentage", 5}}),
         201, 200},
        {"the coupon deleted", call("DELETE", "/coupons/coupon-r"), 200, 200},
        {"a table", call("POST", "/tables", table_body("table-r", "R", w.rid)), 201, 201},
        {"the table removed", call("DELETE", "/tables/table-r"), 200, 200},
    };
    json calls = json::array();
    std::vector<int> first, again;
    for (const auto& row : rows) {
        calls.push_back(row.call);
        first.push_back(row.first);
        again.push_back(row.again);
    }
    auto a = send_batch(svc, w.admin_token, calls);
    ASSERT_EQ(a.status, 200) << a.raw;
    EXPECT_EQ(statuses(a), first) << a.raw;
    auto b = send_batch(svc, w.admin_token, calls);
    ASSERT_EQ(b.status, 200) << b.raw;
    EXPECT_EQ(statuses(b), again) << b.raw;
    // The fourth call, the change of item-r, finds the item already deleted by the first send.
    EXPECT_EQ(b.body["results"][3]["body"]["message"], "Menu item not found");
    // The category exists once, not twice; this count includes deleted rows.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM categories WHERE name = 'Replayed'"), 1);
    // None of the three items is left live, since deleted rows carry a deleted_at.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM menu_items WHERE deleted_at IS NULL AND "
                        "name IN ('Kulfi', 'Malai Kulfi', 'Lassi')"),
              0);
    // There is exactly one coupon row with the code, and the next check shows that row is deleted.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM coupons WHERE code = 'AGAIN'"), 1);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM coupons WHERE code = 'AGAIN' AND "
                        "deleted_at IS NULL"),
              0);
    // No table row numbered R remains after either send.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM dining_tables WHERE number = 'R'"), 0);
}

// Each row is a batch the service refuses whole. The test checks its status and a fragment of its
// message, and that no table was made, not even by a valid call placed first.
TEST_F(SyncBatch, ABadBatchIsRefusedWholeAndNothingIsMade) {
    const json table = call("POST", "/tables", table_body("made", "M", w.rid));
    json many = json::array();
    // 101 calls is one more than the 100-call limit in the expected message.
    for (int i = 0; i < 101; ++i)
        many.push_back(call("POST", "/tables", table_body("t" + std::to_string(i), "N", w.rid)));
    // A valid table creation comes first, so the refusal has to name the second call and the first
    // call must still not be made.
    auto after_table = [&](json c) { return json{{"calls", {table, std::move(c)}}}.dump(); };
    struct Row {
        const char* what;
        std::string token, body;
        int status;
        std::string message; // a part of the refusal's message
    };
    // Calls are counted from 1 in messages. With two bad calls, only the first one is named. The
    // nesting row opens a million brackets against the 32-level bound.
    const std::vector<Row> rows = {
        {"no token", "", json{{"calls", {table}}}.dump(), 401, "Authentication required"},
        {"not JSON", w.admin_token, R"({"calls": [)", 400, "not valid JSON"},
        {"not an object", w.admin_token, json::array({json{{"calls", {table}}}}).dump(), 400,
         "JSON object"},
        {"no calls", w.admin_token, "{}", 400, "calls must be a list"},
        {"calls not a list", w.admin_token, json{{"calls", {{"0", table}}}}.dump(), 400,
         "calls must be a list"},
        {"101 calls", w.admin_token, json{{"calls", many}}.dump(), 400, "at most 100 calls"},
        {"101 calls, the second not a call", w.admin_token,
         [&] {
             json calls = many;
             // This batch is refused for its length, not for its second call, as the expected
             // message shows.
             calls[1] = "POST /tables";
             return json{{"calls", calls}}.dump();
         }(),
         400, "at most 100 calls"},
        {"calls only inside another member", w.admin_token,
         json{{"x", {{"calls", {table}}}}}.dump(), 400, "calls must be a list"},
        {"calls named twice, the last not a list", w.admin_token,
         R"({"calls": [)" + table.dump() + R"(], "calls": 5})", 400, "calls must be a list"},
        {"two bad calls: the first is named", w.admin_token,
         json{{"calls", {table, "POST /tables", {{"method", 1}}}}}.dump(), 400,
         "Call 2: not a call"},
        {"a call that is not an object", w.admin_token, after_table("POST /tables"), 400,
         "Call 2: not a call"},
        {"no method", w.admin_token, after_table({{"path", "/tables"}}), 400,
         "Call 2: method must be a text"},
        {"a method that is not a text", w.admin_token,
         after_table({{"method", 1}, {"path", "/tables"}}), 400, "Call 2: method must be a text"},
        {"no path", w.admin_token, after_table({{"method", "POST"}}), 400,
         "Call 2: path must be a text"},
        {"a path that is not a text", w.admin_token,
         after_table({{"method", "POST"}, {"path", json::array({"tables"})}}), 400,
         "Call 2: path must be a text"},
        {"sign-in", w.admin_token,
         after_table(call("POST", "/auth/login", {{"email", "a@b.c"}, {"password", "x"}})), 400,
         "Call 2: POST /auth/login cannot be sent in a batch"},
        {"a new user", w.admin_token,
         after_table(call("POST", "/users", {{"name", "U"}, {"password", "secret99"}})), 400,
         "Call 2: POST /users cannot be sent in a batch"},
        {"a read", w.admin_token, after_table(call("GET", "/tables")), 400,
         "Call 2: GET /tables cannot be sent in a batch"},
        {"a table's change", w.admin_token,
         after_table(call("PATCH", "/tables/" + w.table(0), {{"capacity", 2}})), 400,
         "cannot be sent in a batch"},
        {"a menu import", w.admin_token,
         after_table(call("POST", "/menu-items/bulk", {{"items", json::array()}})), 400,
         "Call 2: POST /menu-items/bulk cannot be sent in a batch"},
        {"a batch in a batch", w.admin_token,
         after_table(call("POST", "/sync/batch", {{"calls", {table}}})), 400,
         "cannot be sent in a batch"},
        {"a path under /api twice", w.admin_token,
         after_table(call("POST", "/api/tables", table["body"])), 400, "cannot be sent"},
        {"a method in lower case", w.admin_token,
         after_table(call("post", "/tables", table["body"])), 400, "cannot be sent"},
        {"a query", w.admin_token,
         after_table(call("DELETE", "/tables/" + w.table(0) + "?force=1")), 400,
         "Call 2: path must not hold a query"},
        {"a body nested deeper than any call's", w.admin_token,
         R"({"calls": [{"method": "POST", "path": "/tables", "body": {"x": )" +
             std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}}]}",
         400, "nests deeper than 32 levels"},
        {"an id that decodes to two segments", w.admin_token,
         after_table(call("DELETE", "/tables/a%2Fb")), 400, "cannot be sent"},
    };
    // Counted once before all rows; no row may add a table.
    const int64_t before = tables();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // call_raw sends the body text exactly as given, so malformed JSON reaches the service
        // unchanged.
        auto a = svc.call_raw("POST", "/api/sync/batch", row.token, row.body);
        EXPECT_EQ(a.status, row.status) << a.raw;
        // The message must contain the row's fragment. A missing message reads as empty, so the
        // find fails.
        EXPECT_NE(a.body.value("message", "").find(row.message), std::string::npos) << a.raw;
        EXPECT_EQ(tables(), before);
    }
}

TEST_F(SyncBatch, TheLargestReplayFitsInOneRequest) {
    // A hundred edits of one order, each carrying twenty lines and the twenty it was based on.
    json lines = json::array();
    // Twenty lines, priced 100 to 119.
    for (int i = 0; i < 20; ++i) {
        // Cycles through the demo items by index, so with fewer than 20 items the names repeat.
        const std::string name = w.items[i % w.items.size()]["name"];
        lines.push_back({{"menuItemId", w.item(name)}, {"quantity", 1}, {"price", 100 + i}});
    }
    json calls = json::array();
    json base = json::array();
    // Each edit starts from a fresh copy of lines and sets one line to 2. It names the previous
    // edit as its base; the first edit's base is empty.
    for (int i = 0; i < 100; ++i) {
        json grown = lines;
        // In edit i, line i mod 20 has quantity 2 and every other line has quantity 1.
        grown[i % 20]["quantity"] = 2;
        calls.push_back(call("POST", "/orders",
                             {{"id", "big-order"},
                              {"restaurantId", w.rid},
                              {"tableId", w.table(0)},
                              {"items", grown},
                              {"couponCode", nullptr},
                              {"couponPercentage", nullptr},
                              {"gstRate", 5},
                              {"editId", "edit-" + std::to_string(i)},
                              {"baseItems", base},
                              {"placedAgoMs", 1000}}));
        base = grown;
    }
    auto a = send_batch(svc, w.staff_token, calls);
    // Only the first 300 characters of the large answer go into the failure message.
    ASSERT_EQ(a.status, 200) << a.raw.substr(0, 300);
    const auto got = statuses(a);
    ASSERT_EQ(got.size(), 100u);
    // The first edit makes the order and the other 99 change it.
    EXPECT_EQ(got[0], 201);
    EXPECT_EQ(std::count(got.begin(), got.end(), 200), 99);
    // Each edit moved one line from its base: the last leaves its own line at two.
    const json& last = a.body["results"][99]["body"];
    // All 100 edits share the id big-order, so only one order row exists.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM orders"), 1);
    ASSERT_EQ(last["items"].size(), 20u);
    int quantities = 0;
    for (const auto& item : last["items"])
        quantities += item["quantity"].get<int>();
    EXPECT_EQ(quantities, 21);
}

TEST(SyncBatchWorkers, BatchesAtOnceOnFewerWorkersAllFinish) {
    // Each batch holds a worker and a pooled connection while its calls take more of both.
    plovani::http::ServiceConfig config;
    // Two workers for six batches force the batches to wait on one another.
    config.workers = 2;
    TestService narrow(config);
    DemoWorld nw{narrow};
    // 6 batches of 20 tables each, 120 tables in all.
    constexpr int kBatches = 6, kCalls = 20;
    std::vector<std::future<Answer>> answers;
    for (int b = 0; b < kBatches; ++b) {
        // b is captured by value because the loop changes it. narrow and nw outlive the futures,
        // all of which are collected below.
        answers.push_back(std::async(std::launch::async, [&, b] {
            json calls = json::array();
            for (int i = 0; i < kCalls; ++i) {
                // The "b-i" ids and "Cb-i" numbers are unique across all batches.
                const std::string id = std::to_string(b) + "-" + std::to_string(i);
                calls.push_back(call("POST", "/tables", table_body(id, "C" + id, nw.rid)));
            }
            // Each thread opens its own client instead of using the service's client.
            httplib::Client client("127.0.0.1", narrow.port());
            // A 60 s read timeout lets a batch wait out the others on the two workers.
            client.set_read_timeout(60);
            auto res =
                client.Post("/api/sync/batch", {{"Authorization", "Bearer " + nw.staff_token}},
                            json{{"calls", calls}}.dump(), "application/json");
            // A request that got no answer yields status 0, which fails the assertion below.
            return res ? Answer{res->status, json::parse(res->body, nullptr, false), res->body, {}}
                       : Answer{};
        }));
    }
    for (auto& f : answers) {
        const Answer a = f.get();
        ASSERT_EQ(a.status, 200) << a.raw;
        EXPECT_EQ(statuses(a), std::vector<int>(kCalls, 201));
    }
    // All 6 × 20 = 120 tables with numbers starting with C must have been made.
    EXPECT_EQ(narrow.count("SELECT COUNT(*) FROM dining_tables WHERE number LIKE 'C%'"),
              kBatches * kCalls);
}

} // namespace
