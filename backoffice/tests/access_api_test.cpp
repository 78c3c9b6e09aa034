/*
 * Checks the service's access rules end to end against a TestService seeded by a DemoWorld: which
 * role may make each call on its own restaurant, that ADMIN and STAFF find another restaurant's
 * records missing rather than refused, that calls without a valid token get 401, and how sign-in,
 * session expiry and CORS preflight answer. SetUp builds one Venue per restaurant (a category, an
 * item, and an order on a fresh table), and run fills an Endpoint's placeholders for the chosen
 * venue before sending it. The endpoints() table drives both the role test and the token test, so
 * a call added there is checked for roles, foreign access and missing tokens at once.
 */
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace plovani::testing;

namespace {

enum class Who { Super, Admin, Staff };
const char* name_of(Who w) {
    // Used only to label failure messages; any value other than Super or Admin reads as STAFF.
    return w == Who::Super ? "SUPER_ADMIN" : w == Who::Admin ? "ADMIN" : "STAFF";
}

// One call, made against the caller's own restaurant and against another one. Paths and bodies
// name records with placeholders, filled per restaurant: {rid}, {order}, {cat}, {item}, and
// {new...} for a record made afresh for this one call (so a deletion has something to delete).
struct Endpoint {
    const char* method;
    std::string path;
    json body;
    // Aggregate order puts ADMIN first, so a row such as orders?restaurantId with 200, 403, 200
    // lets ADMIN and SUPER_ADMIN read but refuses STAFF.
    int admin, staff, super; // expected status on the caller's own restaurant
    // Expected for ADMIN and STAFF on another restaurant's records; 0: 404, or 403 for a role
    // refusal.
    int foreign = 0;
};

class Access : public ::testing::Test {
  protected:
    // svc is declared before w because members are built in declaration order and w is constructed
    // from svc.
    TestService svc;
    DemoWorld w{svc};
    struct Venue {
        std::string rid, admin_token, order, cat, item;
    };
    // Filled in SetUp, after w has seeded both restaurants.
    Venue own, other;
    // Shared counter behind table numbers, coupon codes, emails and {serial}; each use increments
    // it first, so values stay unique across the whole test even though every endpoint row reuses
    // the same body template.
    int serial = 0;

    void SetUp() override {
        own = venue(w.rid, w.admin_token);
        other = venue(w.other_rid, w.other_admin_token);
    }

    // The steps run in this order because the item needs the category's id and the order needs the
    // item's id. Each record is made with that restaurant's own admin token, so it belongs to rid
    // without the body naming it.
    Venue venue(const std::string& rid, const std::string& admin) {
        Venue v{rid, admin, "", "", ""};
        v.cat = make(admin, "/api/categories", {{"name", "Access"}});
        v.item =
            make(admin, "/api/menu-items", {{"name", "Tea"}, {"price", 10}, {"categoryId", v.cat}});
        v.order = new_order(v);
        return v;
    }

    // Throws instead of asserting, so a failure while building a venue or filling a placeholder
    // stops the test with the path and raw answer. The id is returned through nlohmann's
    // conversion to std::string.
    std::string make(const std::string& token, const std::string& path, const json& body) {
        auto a = svc.call("POST", path, token, body);
        if (a.status != 201)
            throw std::runtime_error(path + ": " + a.raw);
        return a.body["id"];
    }

    // Each call draws the next serial, giving numbers T1, T2, and so on.
    std::string new_table(const Venue& v) {
        return make(v.admin_token, "/api/tables",
                    {{"number", "T" + std::to_string(++serial)}, {"capacity", 2}});
    }

    // Each order gets a table of its own and one of the venue's item.
    std::string new_order(const Venue& v) {
        return make(v.admin_token, "/api/orders",
                    {{"restaurantId", v.rid},
                     {"tableId", new_table(v)},
                     {"items", {{{"menuItemId", v.item}, {"quantity", 1}}}}});
    }

    // Each key is replaced wherever it appears, and its lambda runs once per occurrence. A
    // {new...} key therefore creates a record only when the text contains it, and two occurrences
    // create two records. Creation always uses the venue's admin token, whatever token the call
    // under test carries.
    std::string fill(std::string text, const Venue& v) {
        const std::vector<std::pair<std::string, std::function<std::string()>>> values = {
            {"{rid}", [&] { return v.rid; }},
            {"{order}", [&] { return v.order; }},
            {"{cat}", [&] { return v.cat; }},
            {"{item}", [&] { return v.item; }},
            {"{serial}", [&] { return std::to_string(++serial); }},
            {"{newtable}", [&] { return new_table(v); }},
            {"{neworder}", [&] { return new_order(v); }},
            {"{newcat}",
             [&] {
                 return make(v.admin_token, "/api/categories", {{"name", "Gone"}});
             }},
            {"{newitem}",
             [&] {
                 return make(v.admin_token, "/api/menu-items",
                             {{"name", "Gone"}, {"price", 1}, {"categoryId", v.cat}});
             }},
            {"{newcoupon}",
             [&] {
                 return make(
                     v.admin_token, "/api/coupons",
                     {{"code", "GONE" + std::to_string(++serial)}, {"discountPercentage", 5}});
             }},
            {"{newstaff}",
             [&] {
                 return make(v.admin_token, "/api/users",
                             {{"name", "Temp"},
                              {"email", "temp" + std::to_string(++serial)},
                              {"password", "temp1234"}});
             }},
        };
        for (const auto& [key, value] : values) {
            // The search restarts at the beginning of the text after each replacement.
            for (size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), value());
        }
        return text;
    }

    // A null body is sent as an empty string rather than the text null. The body is filled before
    // the path, so for the transfer row the body's {newtable} creates a table first, then the
    // path's {neworder} creates an order on yet another table.
    Answer run(const Endpoint& e, const std::string& token, const Venue& v) {
        const std::string body = e.body.is_null() ? std::string() : fill(e.body.dump(), v);
        return svc.call_raw(e.method, fill(e.path, v), token, body);
    }

    // All three tokens belong to the own restaurant's users.
    std::string token(Who who) {
        return who == Who::Super   ? w.super_token
               : who == Who::Admin ? w.admin_token
                                   : w.staff_token;
    }
};

// Every call that acts on a restaurant's records, with who may make it.
const std::vector<Endpoint>& endpoints() {
    // Static and built once on first use. Rows that delete or move something use {new...}
    // placeholders, so each run acts on a record made for it and the venue's shared order, item
    // and category stay in place for later rows.
    static const std::vector<Endpoint> list = {
        {"GET", "/api/restaurants/{rid}", nullptr, 200, 200, 200},
        {"GET", "/api/tables?restaurantId={rid}", nullptr, 200, 200, 403},
        {"POST",
         "/api/tables",
         {{"number", "N{serial}"}, {"capacity", 4}, {"restaurantId", "{rid}"}},
         201,
         201,
         403},
        {"PATCH", "/api/tables/{newtable}", {{"capacity", 6}}, 200, 200, 403},
        {"DELETE", "/api/tables/{newtable}", nullptr, 200, 200, 403},
        {"GET", "/api/categories?restaurantId={rid}", nullptr, 200, 200, 403},
        {"POST", "/api/categories", {{"name", "New"}, {"restaurantId", "{rid}"}}, 201, 403, 403},
        {"DELETE", "/api/categories/{newcat}", nullptr, 200, 403, 403},
        {"GET", "/api/menu-items?restaurantId={rid}", nullptr, 200, 200, 403},
        {"POST",
         "/api/menu-items",
         {{"name", "Dish"}, {"price", 5}, {"categoryId", "{cat}"}, {"restaurantId", "{rid}"}},
         201,
         403,
         403},
        {"PATCH", "/api/menu-items/{newitem}", {{"price", 12}}, 200, 403, 403},
        {"DELETE", "/api/menu-items/{newitem}", nullptr, 200, 403, 403},
        // Another restaurant's ids are skipped, not refused.
        {"POST", "/api/menu-items/bulk-delete", {{"ids", {"{newitem}"}}}, 200, 403, 403, 200},
        {"POST",
         "/api/menu-items/bulk",
         {{"restaurantId", "{rid}"}, {"items", {{{"name", "Bulk"}, {"price", 3}}}}},
         201,
         403,
         403},
        {"GET", "/api/coupons?restaurantId={rid}", nullptr, 200, 200, 403},
        {"GET", "/api/coupons/validate?code=WELCOME10&restaurantId={rid}", nullptr, 200, 200, 403},
        {"POST",
         "/api/coupons",
         {{"code", "C{serial}"}, {"discountPercentage", 5}, {"restaurantId", "{rid}"}},
         201,
         403,
         403},
        {"DELETE", "/api/coupons/{newcoupon}", nullptr, 200, 403, 403},
        {"GET", "/api/orders?restaurantId={rid}", nullptr, 200, 403, 200},
        {"GET", "/api/orders/{order}", nullptr, 200, 200, 403},
        {"POST",
         "/api/orders",
         {{"restaurantId", "{rid}"},
          {"tableId", "{newtable}"},
          {"items", {{{"menuItemId", "{item}"}, {"quantity", 1}}}}},
         201,
         201,
         403},
        {"PATCH", "/api/orders/{order}/status", {{"status", "PENDING"}}, 200, 200, 403},
        {"POST", "/api/orders/{neworder}/transfer", {{"newTableId", "{newtable}"}}, 200, 200, 403},
        {"POST",
         "/api/orders/{neworder}/complete-payment",
         {{"paymentMethod", "CASH"}},
         200,
         200,
         403},
        {"GET", "/api/users?restaurantId={rid}", nullptr, 200, 403, 200},
        {"POST",
         "/api/users",
         {{"name", "Waiter"},
          {"email", "w{serial}"},
          {"password", "pass1234"},
          {"restaurantId", "{rid}"}},
         201,
         403,
         403},
        {"DELETE", "/api/users/{newstaff}", nullptr, 200, 403, 403},
        {"GET", "/api/restaurants/{rid}/analytics", nullptr, 200, 403, 403},
        {"GET", "/api/restaurants/{rid}/analytics/detailed?timeframe=7days", nullptr, 200, 403,
         403},
        {"GET", "/api/restaurants/{rid}/explorer", nullptr, 403, 403, 200},
        {"PATCH", "/api/restaurants/{rid}/settings", {{"address", "New street 1"}}, 200, 403, 403},
        {"PATCH",
         "/api/restaurants/{rid}/settings",
         {{"email", "boss{serial}@venue.test"}},
         403,
         403,
         200},
        {"DELETE", "/api/restaurants/{rid}/monthly-data?month=Jan", nullptr, 403, 403, 200},
    };
    return list;
}

TEST_F(Access, RoleAndRestaurantTable) {
    for (const auto& e : endpoints()) {
        for (Who who : {Who::Admin, Who::Staff, Who::Super}) {
            // SUPER_ADMIN is only run against the own restaurant, since the foreign column covers
            // just ADMIN and STAFF.
            const int expected = who == Who::Admin   ? e.admin
                                 : who == Who::Staff ? e.staff
                                                     : e.super;
            auto mine = run(e, token(who), own);
            EXPECT_EQ(mine.status, expected)
                << name_of(who) << " own " << e.method << " " << e.path << ": " << mine.raw;
            if (who == Who::Super)
                continue;
            // Another restaurant's record is not there for ADMIN and STAFF; a role refusal stays
            // 403.
            auto foreign = run(e, token(who), other);
            // A role refusal on the own restaurant stays 403 abroad. Otherwise a nonzero foreign
            // value wins, and the default is 404. For bulk-delete, ADMIN expects 200 through
            // foreign, while STAFF keeps 403 because its own status is 403.
            const int foreign_expected = expected == 403 ? 403 : e.foreign ? e.foreign : 404;
            EXPECT_EQ(foreign.status, foreign_expected)
                << name_of(who) << " foreign " << e.method << " " << e.path << ": " << foreign.raw;
        }
    }
    // Nothing of the other restaurant moved: its order is still open on its table.
    auto order = svc.call("GET", "/api/orders/" + other.order, other.admin_token);
    EXPECT_EQ(order.body["status"], "PENDING");
}

// Each call goes out with an empty JSON object as body, once with the admin token and once with
// the staff token. The restaurant count staying at 2 shows that neither the refused POST nor the
// refused DELETE took effect.
TEST_F(Access, NetworkCallsAreTheSuperAdministratorsOnly) {
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"GET", "/api/restaurants"},
        {"GET", "/api/restaurants/analytics/global"},
        {"PUT", "/api/system-settings"},
        {"POST", "/api/restaurants"},
        {"DELETE", "/api/restaurants/" + w.other_rid},
    };
    for (const auto& [method, path] : calls) {
        for (const auto& t : {w.admin_token, w.staff_token}) {
            EXPECT_EQ(svc.call(method, path, t, json::object()).status, 403)
                << method << " " << path;
        }
    }
    EXPECT_EQ(svc.call("GET", "/api/restaurants", w.super_token).status, 200);
    EXPECT_EQ(svc.call("GET", "/api/restaurants/analytics/global", w.super_token).status, 200);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM restaurants"), 2);
}

// Placeholders are still filled through make with the admin token, so records for {new...} keys
// exist even though the call under test is refused. Both the empty token and the malformed one
// must answer 401 with a text message.
TEST_F(Access, EveryCallButSignInAndSupportNumberNeedsAToken) {
    for (const auto& e : endpoints()) {
        for (const std::string& t : {std::string(), std::string("not-a-token")}) {
            auto a = run(e, t, own);
            EXPECT_EQ(a.status, 401) << e.method << " " << e.path;
            EXPECT_TRUE(a.body["message"].is_string());
        }
    }
    // This read is expected to answer 200 with no token at all.
    EXPECT_EQ(svc.call("GET", "/api/system-settings").status, 200);
}

TEST_F(Access, TheRestaurantComesFromTheTokenNotTheBody) {
    // A staff member naming another restaurant in the body creates nothing there.
    auto a = svc.call("POST", "/api/tables", w.staff_token,
                      {{"number", "99"}, {"capacity", 2}, {"restaurantId", w.other_rid}});
    // The call is refused and the count proves that no table 99 was made anywhere. The check comes
    // before the second call, which does make a table numbered 99.
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM dining_tables WHERE number = '99'"), 0);
    // Without a restaurant id, the caller's own is used.
    auto b = svc.call("POST", "/api/tables", w.staff_token, {{"number", "99"}, {"capacity", 2}});
    ASSERT_EQ(b.status, 201);
    EXPECT_EQ(b.body["restaurantId"], w.rid);
}

TEST_F(Access, SignInAnswersTokenAndUserButNeverAHash) {
    // The upper-case email signs in, while the failing case below uses lower case, so email
    // matching is shown to ignore case.
    auto ok = svc.call("POST", "/api/auth/login", "",
                       {{"email", "ADMIN@plovani.demo"}, {"password", kPassword}});
    ASSERT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body["access_token"].get<std::string>().size(), 64u);
    EXPECT_EQ(ok.body["user"]["role"], "ADMIN");
    EXPECT_EQ(ok.raw.find("argon2"), std::string::npos);
    EXPECT_EQ(svc.call("GET", "/api/restaurants", w.super_token).raw.find("argon2"),
              std::string::npos);
    EXPECT_EQ(
        svc.call("GET", "/api/users?restaurantId=" + w.rid, w.admin_token).raw.find("password"),
        std::string::npos);
    // Only a hash of the token is stored.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM sessions WHERE hex(token_hash) = upper('" +
                        ok.body["access_token"].get<std::string>() + "')"),
              0);

    // A wrong password and an unknown email must give the same status and message, so the answer
    // does not reveal which part was wrong.
    for (const json& bad : {json{{"email", "admin@plovani.demo"}, {"password", "wrong-pass"}},
                            json{{"email", "nobody@plovani.demo"}, {"password", kPassword}}}) {
        auto a = svc.call("POST", "/api/auth/login", "", bad);
        EXPECT_EQ(a.status, 401);
        EXPECT_EQ(a.body["message"], "Invalid email or password");
    }
}

TEST_F(Access, ExpiredTokenIsRefused) {
    // Expires every session in the world, not only the staff member's.
    svc.db().exec("UPDATE sessions SET expires_at = 0");
    auto a = svc.call("GET", "/api/tables", w.staff_token);
    EXPECT_EQ(a.status, 401);
}

TEST_F(Access, PreflightAnswersAllowedOriginsOnly) {
    auto ok = svc.call("OPTIONS", "/api/orders", "", nullptr,
                       {{"Origin", "plovani://localhost"},
                        {"Access-Control-Request-Method", "PATCH"},
                        {"Access-Control-Request-Headers", "authorization,content-type"}});
    EXPECT_EQ(ok.status, 204);
    // Returns an empty string for a missing header, so the empty-string check on the disallowed
    // origin also passes when the header is absent.
    auto header = [&](const Answer& a, const char* key) {
        auto it = a.headers.find(key);
        return it == a.headers.end() ? std::string() : it->second;
    };
    EXPECT_EQ(header(ok, "Access-Control-Allow-Origin"), "plovani://localhost");
    // The request named the headers in lower case, but the answer is expected to list
    // Authorization capitalised.
    EXPECT_NE(header(ok, "Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
    EXPECT_NE(header(ok, "Access-Control-Allow-Methods").find("PATCH"), std::string::npos);

    auto evil = svc.call("OPTIONS", "/api/orders", "", nullptr, {{"Origin", "http://evil.test"}});
    EXPECT_EQ(header(evil, "Access-Control-Allow-Origin"), "");
    // A plain GET from an allowed origin also gets the header echoed, not only a preflight.
    auto get =
        svc.call("GET", "/api/system-settings", "", nullptr, {{"Origin", "http://localhost:5173"}});
    EXPECT_EQ(header(get, "Access-Control-Allow-Origin"), "http://localhost:5173");
}

} // namespace
