#include "support/test_service.hpp"

#include <gtest/gtest.h>

using namespace plovani::testing;

namespace {

enum class Who { Super, Admin, Staff };
const char* name_of(Who w) {
    return w == Who::Super ? "SUPER_ADMIN" : w == Who::Admin ? "ADMIN" : "STAFF";
}

// One call, made against the caller's own restaurant and against another one.
struct Endpoint {
    const char* method;
    std::string path; // "{rid}" and "{order}" are filled in per restaurant
    json body;
    int admin, staff, super; // expected status on the caller's own restaurant
};

class Access : public ::testing::Test {
  protected:
    TestService svc;
    DemoWorld w{svc};
    std::string own_order, foreign_order;
    int serial = 0;

    void SetUp() override {
        own_order = make_order(w.staff_token, w.rid);
        foreign_order = make_order(w.other_admin_token, w.other_rid);
    }

    std::string make_order(const std::string& token, const std::string& rid) {
        auto cat = svc.call("POST", "/api/categories",
                            token == w.staff_token ? w.admin_token : token, {{"name", "Access"}});
        auto item =
            svc.call("POST", "/api/menu-items", token == w.staff_token ? w.admin_token : token,
                     {{"name", "Tea"}, {"price", 10}, {"categoryId", cat.body["id"]}});
        auto table = svc.call("POST", "/api/tables", token, {{"number", "T"}, {"capacity", 2}});
        auto order = svc.call("POST", "/api/orders", token,
                              {{"restaurantId", rid},
                               {"tableId", table.body["id"]},
                               {"items", {{{"menuItemId", item.body["id"]}, {"quantity", 1}}}}});
        if (order.status != 201)
            throw std::runtime_error(order.raw);
        return order.body["id"];
    }

    std::string fill(std::string text, const std::string& rid, const std::string& order) {
        for (auto [key, value] :
             {std::pair<std::string, std::string>{"{rid}", rid}, {"{order}", order}}) {
            for (size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), value);
        }
        return text;
    }

    Answer run(const Endpoint& e, const std::string& token, const std::string& rid,
               const std::string& order) {
        json body = e.body;
        if (body.is_object()) {
            if (body.contains("restaurantId"))
                body["restaurantId"] = rid;
            if (body.contains("code"))
                body["code"] = "C" + std::to_string(++serial);
        }
        return svc.call(e.method, fill(e.path, rid, order), token, body);
    }

    std::string token(Who who) {
        return who == Who::Super   ? w.super_token
               : who == Who::Admin ? w.admin_token
                                   : w.staff_token;
    }
};

const std::vector<Endpoint>& endpoints() {
    static const std::vector<Endpoint> list = {
        {"GET", "/api/restaurants/{rid}", nullptr, 200, 200, 200},
        {"GET", "/api/tables?restaurantId={rid}", nullptr, 200, 200, 200},
        {"GET", "/api/categories?restaurantId={rid}", nullptr, 200, 200, 200},
        {"GET", "/api/menu-items?restaurantId={rid}", nullptr, 200, 200, 200},
        {"GET", "/api/coupons?restaurantId={rid}", nullptr, 200, 200, 200},
        {"GET", "/api/orders/{order}", nullptr, 200, 200, 200},
        {"GET", "/api/orders?restaurantId={rid}", nullptr, 200, 403, 200},
        {"GET", "/api/users?restaurantId={rid}", nullptr, 200, 403, 200},
        {"GET", "/api/restaurants/{rid}/analytics", nullptr, 200, 403, 200},
        {"GET", "/api/restaurants/{rid}/analytics/detailed?timeframe=7days", nullptr, 200, 403,
         200},
        {"GET", "/api/restaurants/{rid}/explorer", nullptr, 403, 403, 200},
        {"POST",
         "/api/tables",
         {{"number", "N"}, {"capacity", 4}, {"restaurantId", ""}},
         201,
         201,
         403},
        {"POST", "/api/categories", {{"name", "New"}, {"restaurantId", ""}}, 201, 403, 403},
        {"POST",
         "/api/coupons",
         {{"code", ""}, {"discountPercentage", 5}, {"restaurantId", ""}},
         201,
         403,
         403},
        {"PATCH", "/api/restaurants/{rid}/settings", {{"address", "New street 1"}}, 200, 403, 200},
        {"POST", "/api/orders/{order}/transfer", {{"newTableId", "none"}}, 409, 409, 403},
        {"DELETE", "/api/restaurants/{rid}/monthly-data?month=Jan", nullptr, 403, 403, 200},
    };
    return list;
}

TEST_F(Access, RoleAndRestaurantTable) {
    for (const auto& e : endpoints()) {
        for (Who who : {Who::Admin, Who::Staff, Who::Super}) {
            const int expected = who == Who::Admin   ? e.admin
                                 : who == Who::Staff ? e.staff
                                                     : e.super;
            auto own = run(e, token(who), w.rid, own_order);
            EXPECT_EQ(own.status, expected)
                << name_of(who) << " own " << e.method << " " << e.path << ": " << own.raw;
            if (who == Who::Super)
                continue;
            // Another restaurant's record is not there for ADMIN and STAFF; a role refusal stays
            // 403.
            auto foreign = run(e, token(who), w.other_rid, foreign_order);
            const int foreign_expected = expected == 403 ? 403 : 404;
            EXPECT_EQ(foreign.status, foreign_expected)
                << name_of(who) << " foreign " << e.method << " " << e.path << ": " << foreign.raw;
        }
    }
}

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

TEST_F(Access, EveryCallButSignInAndSupportNumberNeedsAToken) {
    for (const auto& e : endpoints()) {
        for (const std::string& t : {std::string(), std::string("not-a-token")}) {
            auto a = run(e, t, w.rid, own_order);
            EXPECT_EQ(a.status, 401) << e.method << " " << e.path;
            EXPECT_TRUE(a.body["message"].is_string());
        }
    }
    EXPECT_EQ(svc.call("GET", "/api/system-settings").status, 200);
}

TEST_F(Access, TheRestaurantComesFromTheTokenNotTheBody) {
    // A staff member naming another restaurant in the body creates nothing there.
    auto a = svc.call("POST", "/api/tables", w.staff_token,
                      {{"number", "99"}, {"capacity", 2}, {"restaurantId", w.other_rid}});
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM dining_tables WHERE number = '99'"), 0);
    // Without a restaurant id, the caller's own is used.
    auto b = svc.call("POST", "/api/tables", w.staff_token, {{"number", "99"}, {"capacity", 2}});
    ASSERT_EQ(b.status, 201);
    EXPECT_EQ(b.body["restaurantId"], w.rid);
}

TEST_F(Access, SignInAnswersTokenAndUserButNeverAHash) {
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

    for (const json& bad : {json{{"email", "admin@plovani.demo"}, {"password", "wrong-pass"}},
                            json{{"email", "nobody@plovani.demo"}, {"password", kPassword}}}) {
        auto a = svc.call("POST", "/api/auth/login", "", bad);
        EXPECT_EQ(a.status, 401);
        EXPECT_EQ(a.body["message"], "Invalid email or password");
    }
}

TEST_F(Access, ExpiredTokenIsRefused) {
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
    auto header = [&](const Answer& a, const char* key) {
        auto it = a.headers.find(key);
        return it == a.headers.end() ? std::string() : it->second;
    };
    EXPECT_EQ(header(ok, "Access-Control-Allow-Origin"), "plovani://localhost");
    EXPECT_NE(header(ok, "Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
    EXPECT_NE(header(ok, "Access-Control-Allow-Methods").find("PATCH"), std::string::npos);

    auto evil = svc.call("OPTIONS", "/api/orders", "", nullptr, {{"Origin", "http://evil.test"}});
    EXPECT_EQ(header(evil, "Access-Control-Allow-Origin"), "");
    auto get =
        svc.call("GET", "/api/system-settings", "", nullptr, {{"Origin", "http://localhost:5173"}});
    EXPECT_EQ(header(get, "Access-Control-Allow-Origin"), "http://localhost:5173");
}

} // namespace
