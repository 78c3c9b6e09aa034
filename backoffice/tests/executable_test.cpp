// The shipped executable: the demo run command and the first super-administrator.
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

namespace fs = std::filesystem;

struct Running {
    pid_t pid = -1;
    int port = 0;
};

Running start(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe");
    Running r;
    r.pid = fork();
    if (r.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        std::string exe = PLOVANI_BACKOFFICE_EXE;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[256] = {};
    if (!std::fgets(line, sizeof line, f))
        throw std::runtime_error("no listening line");
    fclose(f);
    const std::string text = line;
    const std::string prefix = "listening on http://127.0.0.1:";
    if (text.rfind(prefix, 0) != 0)
        throw std::runtime_error("unexpected first line: " + text);
    r.port = std::stoi(text.substr(prefix.size()));
    return r;
}

int stop(const Running& r) {
    kill(r.pid, SIGTERM);
    int status = 0;
    waitpid(r.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int login_status(int port, const std::string& email, const std::string& password) {
    httplib::Client cli("127.0.0.1", port);
    auto res =
        cli.Post("/api/auth/login", nlohmann::json{{"email", email}, {"password", password}}.dump(),
                 "application/json");
    return res ? res->status : 0;
}

class Executable : public ::testing::Test {
  protected:
    fs::path dir = fs::temp_directory_path() /
                   ("plovani-exe-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(Executable, DemoRunServesTheSeededAccountsAndStopsCleanly) {
    const std::string db = (dir / "demo.db").string();
    auto r =
        start({"serve", "--db", db, "--port", "0", "--demo", "--demo-password", "walkthrough"});
    EXPECT_EQ(login_status(r.port, "admin@plovani.demo", "walkthrough"), 200);
    EXPECT_EQ(login_status(r.port, "staff@plovani.demo", "demo1234"), 401);
    EXPECT_EQ(stop(r), 0);

    // Seeding again into a database that holds users adds nothing.
    auto again = start({"--db", db, "--port", "0", "--demo"});
    EXPECT_EQ(login_status(again.port, "admin@plovani.demo", "walkthrough"), 200);
    EXPECT_EQ(login_status(again.port, "admin@plovani.demo", "demo1234"), 401);
    EXPECT_EQ(stop(again), 0);
}

TEST_F(Executable, FirstSuperAdministratorComesFromStandardInput) {
    const std::string db = (dir / "fresh.db").string();
    const std::string cmd = std::string(PLOVANI_BACKOFFICE_EXE) + " create-super-admin --db " + db +
                            " --email Root@Example.org --name Root --password-stdin > /dev/null";
    FILE* p = popen(cmd.c_str(), "w");
    ASSERT_NE(p, nullptr);
    std::fputs("long-secret\n", p);
    ASSERT_EQ(pclose(p), 0);
    auto r = start({"--db", db, "--port", "0"});
    EXPECT_EQ(login_status(r.port, "root@example.org", "long-secret"), 200);
    EXPECT_EQ(stop(r), 0);
}

} // namespace
