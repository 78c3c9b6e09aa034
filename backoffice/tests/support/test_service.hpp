#pragma once
// The real service on an ephemeral loopback port with a fresh database file, plus a small
// HTTP client and direct database access for checking what was stored.
#include "db/connection.hpp"
#include "http/server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace plovani::testing {

using nlohmann::json;

struct Answer {
    int status = 0;
    json body;
    std::string raw;
    httplib::Headers headers;
};

class TestService {
  public:
    explicit TestService(http::ServiceConfig config = {});
    ~TestService();

    const std::string& db_path() const { return db_path_; }
    int port() const { return port_; }

    Answer call(const std::string& method, const std::string& path, const std::string& token = "",
                const json& body = nullptr, const httplib::Headers& extra = {});
    Answer call_raw(const std::string& method, const std::string& path, const std::string& token,
                    const std::string& body);
    std::string login(const std::string& email, const std::string& password);
    // A row count of any table, read straight from the database file.
    int64_t count(const std::string& sql);
    db::Connection& db() { return *direct_; }

  private:
    std::filesystem::path dir_;
    std::string db_path_;
    std::unique_ptr<http::BackofficeServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::unique_ptr<httplib::Client> client_;
    std::unique_ptr<db::Connection> direct_;
};

// The demo data of --demo plus a second restaurant, signed in as one user per role.
struct DemoWorld {
    explicit DemoWorld(TestService& svc);
    std::string super_token, admin_token, staff_token, other_admin_token;
    std::string rid, other_rid;
    std::string admin_id, staff_id, other_admin_id;
    std::string table(int index) const { return tables.at(index)["id"]; }
    std::string item(const std::string& name) const;
    json tables, items;
};

inline constexpr const char* kPassword = "demo1234";

// An order line by the menu item's name, with the unit price a replay carries.
struct Line {
    std::string item;
    int quantity;
    double price;
    bool operator==(const Line&) const = default;
};
using Lines = std::vector<Line>;
std::ostream& operator<<(std::ostream& os, const Line& l);

// Orders placed in the demo world, named in steps: "@A" is the service id of the order
// remembered as A, any other text stands for itself (a client id made offline).
class OrderTest : public ::testing::Test {
  protected:
    TestService svc;
    DemoWorld w{svc};
    std::map<std::string, std::string> remembered;

    std::string id_of(const std::string& ref) const;
    // The lines as a request carries them, with the demo menu's item ids.
    json lines_json(const Lines& lines) const;
    // The lines of an order as the service answers it.
    static Lines lines_of(const json& order);
    std::string coupon_id(const std::string& code);
    // Frees every table for the next sequence.
    void pay_open_orders();
};

} // namespace plovani::testing
