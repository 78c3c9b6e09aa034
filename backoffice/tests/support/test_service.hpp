#pragma once
// The real service on an ephemeral loopback port with a fresh database file, plus a small
// HTTP client and direct database access for checking what was stored.
#include "db/connection.hpp"
#include "http/server.hpp"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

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

} // namespace plovani::testing
