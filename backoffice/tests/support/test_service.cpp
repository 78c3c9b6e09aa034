/*
 * TestService runs the real server in this process, against a database file in a fresh temporary
 * directory. It binds to an OS-chosen loopback port and serves on its own thread. It also keeps a
 * keep-alive HTTP client and a direct connection to the same file for checking what was stored.
 * DemoWorld must be built on a running TestService: it seeds the demo data through the direct
 * connection, signs in one user per role, onboards a second restaurant and caches the demo tables
 * and menu. OrderTest's helpers translate the names used in test steps into service ids and back.
 */
#include "support/test_service.hpp"

#include "db/demo_seed.hpp"
#include "util/ids.hpp"

#include <sodium.h>

#include <gtest/gtest.h>

namespace plovani::testing {

TestService::TestService(http::ServiceConfig config) {
    // libsodium answers below zero only on failure. If an earlier init in the process succeeded,
    // it answers 1, which passes here.
    if (sodium_init() < 0)
        throw std::runtime_error("sodium");
    // A fresh UUID for each instance keeps concurrent services off each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("plovani-bo-" + new_uuid());
    std::filesystem::create_directories(dir_);
    db_path_ = (dir_ / "backoffice.db").string();
    config.db_path = db_path_;
    config.host = "127.0.0.1";
    // Port 0 lets the OS pick a free port, and bind returns the port it picked.
    config.port = 0;
    server_ = std::make_unique<http::BackofficeServer>(config);
    // bind runs on this thread, so the port is known before serve starts on the other thread.
    port_ = server_->bind();
    if (port_ <= 0)
        throw std::runtime_error("cannot bind");
    // The thread uses this object, so the destructor must join the thread before any member is
    // destroyed.
    thread_ = std::thread([this] { server_->serve(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_keep_alive(true);
    direct_ = std::make_unique<db::Connection>(db_path_);
}

TestService::~TestService() {
    // The order matters here. The client and its keep-alive connection go first, then the server
    // is stopped and its thread joined. Only after that are the direct connection and the server
    // object destroyed.
    client_.reset();
    server_->stop();
    thread_.join();
    direct_.reset();
    server_.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

Answer TestService::call_raw(const std::string& method, const std::string& path,
                             const std::string& token, const std::string& body) {
    httplib::Headers headers;
    if (!token.empty())
        headers.emplace("Authorization", "Bearer " + token);
    // res starts empty, so a method not listed below falls through to the throw.
    httplib::Result res{nullptr, httplib::Error::Unknown};
    const char* type = "application/json";
    if (method == "GET")
        res = client_->Get(path, headers);
    else if (method == "POST")
        res = client_->Post(path, headers, body, type);
    else if (method == "PUT")
        res = client_->Put(path, headers, body, type);
    else if (method == "PATCH")
        res = client_->Patch(path, headers, body, type);
    else if (method == "DELETE")
        res = client_->Delete(path, headers);
    else if (method == "OPTIONS")
        res = client_->Options(path, headers);
    if (!res)
        throw std::runtime_error("no answer for " + method + " " + path);
    Answer a;
    a.status = res->status;
    a.raw = res->body;
    a.headers = res->headers;
    // With exceptions off, a body that is not JSON parses to a discarded value. raw keeps the
    // original text for failure messages.
    a.body = json::parse(res->body, nullptr, false);
    return a;
}

Answer TestService::call(const std::string& method, const std::string& path,
                         const std::string& token, const json& body,
                         const httplib::Headers& extra) {
    // With extra headers, OPTIONS is sent as OPTIONS and every other method is sent as a GET, with
    // no body.
    if (!extra.empty()) {
        httplib::Headers headers = extra;
        if (!token.empty())
            headers.emplace("Authorization", "Bearer " + token);
        auto res =
            method == "OPTIONS" ? client_->Options(path, headers) : client_->Get(path, headers);
        if (!res)
            throw std::runtime_error("no answer");
        return {res->status, json::parse(res->body, nullptr, false), res->body, res->headers};
    }
    // A null body is sent as an empty body, not as the text null.
    return call_raw(method, path, token, body.is_null() ? std::string() : body.dump());
}

std::string TestService::login(const std::string& email, const std::string& password) {
    auto a = call("POST", "/api/auth/login", "", {{"email", email}, {"password", password}});
    if (a.status != 200)
        throw std::runtime_error("login failed for " + email + ": " + a.raw);
    // If the answer has no access_token, converting it to a string throws.
    return a.body["access_token"];
}

int64_t TestService::count(const std::string& sql) {
    // Reads the first column of the first row that the query answers.
    auto& s = direct_->prepare(sql);
    s.step();
    const int64_t n = s.integer(0);
    s.run();
    return n;
}

DemoWorld::DemoWorld(TestService& svc) {
    // Seeds through the direct connection with kPassword, so the sign-ins below use the same
    // password.
    db::seed_demo(svc.db(), kPassword);
    super_token = svc.login(db::kDemoSuperEmail, kPassword);
    // The admin's login answer is kept whole because it carries the user id and restaurant id as
    // well as the token.
    auto admin = svc.call("POST", "/api/auth/login", "",
                          {{"email", db::kDemoAdminEmail}, {"password", kPassword}});
    admin_token = admin.body["access_token"];
    admin_id = admin.body["user"]["id"];
    rid = admin.body["user"]["restaurantId"];
    auto staff = svc.call("POST", "/api/auth/login", "",
                          {{"email", db::kDemoStaffEmail}, {"password", kPassword}});
    staff_token = staff.body["access_token"];
    staff_id = staff.body["user"]["id"];

    auto other = svc.call("POST", "/api/restaurants", super_token,
                          {{"name", "Second Venue"},
                           {"address", "1 Hill St"},
                           {"adminEmail", "owner2@venue.test"},
                           {"adminPassword", "secret99"},
                           {"adminName", "Owner"}});
    // Only 201 counts as success, because the tests rely on the second venue existing.
    if (other.status != 201)
        throw std::runtime_error("onboarding failed: " + other.raw);
    other_rid = other.body["id"];
    // The onboarded venue's first user is taken as its admin.
    other_admin_id = other.body["users"][0]["id"];
    other_admin_token = svc.login("owner2@venue.test", "secret99");

    // Both lists are read with the staff token and scoped to the demo restaurant; table(index) and
    // item(name) look into them.
    tables = svc.call("GET", "/api/tables?restaurantId=" + rid, staff_token).body;
    items = svc.call("GET", "/api/menu-items?restaurantId=" + rid, staff_token).body;
}

// The first item with the name wins. No match throws, so a misspelled name fails the test at once.
std::string DemoWorld::item(const std::string& name) const {
    for (const auto& i : items) {
        if (i["name"] == name)
            return i["id"];
    }
    throw std::runtime_error("no demo item " + name);
}

std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << l.item << " x" << l.quantity << " @" << l.price;
}

std::string OrderTest::id_of(const std::string& ref) const {
    // An unknown remembered name makes at() throw std::out_of_range.
    return ref.starts_with("@") ? remembered.at(ref.substr(1)) : ref;
}

json OrderTest::lines_json(const Lines& lines) const {
    json out = json::array();
    for (const auto& l : lines)
        out.push_back(
            {{"menuItemId", w.item(l.item)}, {"quantity", l.quantity}, {"price", l.price}});
    return out;
}

Lines OrderTest::lines_of(const json& order) {
    Lines out;
    for (const auto& i : order["items"])
        out.push_back({i["menuItemName"].get<std::string>(), i["quantity"].get<int>(),
                       i["price"].get<double>()});
    return out;
}

std::string OrderTest::coupon_id(const std::string& code) {
    for (const auto& c : svc.call("GET", "/api/coupons", w.admin_token).body) {
        if (c["code"] == code)
            return c["id"];
    }
    throw std::runtime_error("no coupon " + code);
}

void OrderTest::pay_open_orders() {
    // Pays every PENDING order of the demo restaurant as staff. The answers are not checked.
    for (const auto& o : svc.call("GET", "/api/orders?restaurantId=" + w.rid, w.admin_token).body) {
        if (o["status"] == "PENDING")
            svc.call("POST", "/api/orders/" + o["id"].get<std::string>() + "/complete-payment",
                     w.staff_token);
    }
}

} // namespace plovani::testing
