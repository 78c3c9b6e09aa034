// The shipped executable: the demo run command and the first super-administrator.
#include "support/service_process.hpp"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace plovani::testing;
namespace fs = std::filesystem;

// Returns the HTTP status of a JSON login, or 0 when no response arrives, so a service that is not
// listening shows as 0.
int login_status(int port, const std::string& email, const std::string& password) {
    httplib::Client cli("127.0.0.1", port);
    auto res =
        cli.Post("/api/auth/login", nlohmann::json{{"email", email}, {"password", password}}.dump(),
                 "application/json");
    return res ? res->status : 0;
}

class Executable : public ::testing::Test {
  protected:
    // The path joins the process id and the test name, so separate runs and tests get separate
    // directories. TearDown removes the directory with all its contents.
    fs::path dir = fs::temp_directory_path() /
                   ("plovani-exe-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Executable, DemoRunServesTheSeededAccountsAndStopsCleanly) {
    const std::string db = (dir / "demo.db").string();
    // Port 0 lets the service choose a free port, reported in r.port. The demo admin gets the
    // given password, and the staff account does not accept demo1234.
    auto r = start_service(
        {"serve", "--db", db, "--port", "0", "--demo", "--demo-password", "walkthrough"});
    EXPECT_EQ(login_status(r.port, "admin@plovani.demo", "walkthrough"), 200);
    EXPECT_EQ(login_status(r.port, "staff@plovani.demo", "demo1234"), 401);
    EXPECT_EQ(stop_service(r), 0);

    // Seeding again into a database that holds users adds nothing.
    auto again = start_service({"--db", db, "--port", "0", "--demo"});
    EXPECT_EQ(login_status(again.port, "admin@plovani.demo", "walkthrough"), 200);
    EXPECT_EQ(login_status(again.port, "admin@plovani.demo", "demo1234"), 401);
    EXPECT_EQ(stop_service(again), 0);
}

TEST_F(Executable, FirstSuperAdministratorComesFromStandardInput) {
    const std::string db = (dir / "fresh.db").string();
    // The password reaches the command through popen's standard input, and its output is
    // discarded.
    const std::string cmd = std::string(PLOVANI_BACKOFFICE_EXE) + " create-super-admin --db " + db +
                            " --email Root@Example.org --name Root --password-stdin > /dev/null";
    FILE* p = popen(cmd.c_str(), "w");
    ASSERT_NE(p, nullptr);
    std::fputs("long-secret\n", p);
    // pclose returns the wait status, which is 0 only for a normal exit with code 0.
    ASSERT_EQ(pclose(p), 0);
    auto r = start_service({"--db", db, "--port", "0"});
    EXPECT_EQ(login_status(r.port, "root@example.org", "long-secret"), 200);
    EXPECT_EQ(stop_service(r), 0);
}

} // namespace
