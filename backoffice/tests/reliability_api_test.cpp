// The service under abuse: slow and idle connections, connection floods from one address, sign-in
// storms and a kill -9 in the middle of the order load.
#include "db/demo_seed.hpp"
#include "support/service_process.hpp"
#include "support/test_service.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

using namespace plovani::testing;
using namespace std::chrono_literals;

namespace {

// A plain TCP connection from the given loopback address, for sending bytes as slowly as wanted.
class RawConnection {
  public:
    RawConnection(int port, const char* from = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0)
            throw std::runtime_error("socket");
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error("bind");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("connect");
        // Bounds every blocking recv to 3 s. When it expires, recv returns -1 with EAGAIN, which
        // read_until_closed reports as "<timeout>".
        timeval wait{3, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    // Copying is deleted because the destructor closes the descriptor, and two copies would close
    // it twice. Tests that need many connections keep them in vectors of unique_ptr.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    ~RawConnection() { close(fd_); }

    // MSG_NOSIGNAL makes a write to a connection the server already closed fail with an error
    // instead of raising SIGPIPE in the test process. A short or failed send returns false, which
    // the deadline test reads as the server having cut the connection.
    bool send_text(const std::string& text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }
    // What the server sends until it closes or 3 s pass; "" when it closed without a word.
    std::string read_until_closed() {
        std::string out;
        char buf[4096];
        for (;;) {
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            // A close with the request unread arrives as a reset.
            if (n == 0 || (n < 0 && errno == ECONNRESET))
                return out;
            // Any other error, chiefly the 3 s receive time-out, ends the read with the marker
            // appended. A caller can then tell "server closed" ("" or an answer) from "server kept
            // the connection open" (ending in "<timeout>").
            if (n < 0)
                return out + "<timeout>";
            out.append(buf, static_cast<size_t>(n));
        }
    }
    // Still open, and nothing was sent to it.
    bool open_and_silent() {
        char c;
        // A non-blocking probe: EAGAIN/EWOULDBLOCK means no data and no close pending. A pending
        // close (0), a byte of data or a reset all give false.
        const ssize_t n = recv(fd_, &c, 1, MSG_DONTWAIT);
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }

  private:
    int fd_ = -1;
};

// A request line and one header but no blank line, so the headers never end. Tests append "\r\n"
// to finish it, or more header lines to keep it pending.
const std::string kPartialRequest = "GET /api/system-settings HTTP/1.1\r\nHost: x\r\n";

// Short enough that the slow-client tests end in seconds: a whole request gets 1 s, and a
// kept-alive connection with nothing in flight gets 500 ms.
plovani::http::ServiceConfig quick_front() {
    plovani::http::ServiceConfig config;
    config.request_deadline = 1s;
    config.idle_timeout = 500ms;
    return config;
}

TEST(Front, ARequestTrickledInIsCutAtItsDeadline) {
    TestService svc(quick_front());
    RawConnection slow(svc.port());
    const auto started = std::chrono::steady_clock::now();
    bool cut = false;
    // One header line every 300 ms: each read is quick, the request as a whole is not.
    ASSERT_TRUE(slow.send_text(kPartialRequest));
    for (int i = 0; i < 20 && !cut; ++i) {
        std::this_thread::sleep_for(300ms);
        cut = !slow.send_text("X-Slow: " + std::to_string(i) + "\r\n");
    }
    if (!cut)
        cut = slow.read_until_closed().empty();
    EXPECT_TRUE(cut);
    // Checks that the cut came near the deadline, not only after the whole trickle and the 3 s
    // read time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // The service still serves ordinary calls after dropping the slow one.
    EXPECT_EQ(svc.call("GET", "/api/system-settings").status, 200);
}

TEST(Front, AnIdleKeptAliveConnectionIsClosed) {
    TestService svc(quick_front());
    RawConnection idle(svc.port());
    // Adding "\r\n" completes the request with no Connection: close. The connection stays alive
    // after the answer, and only the 500 ms idle time-out should end it.
    ASSERT_TRUE(idle.send_text(kPartialRequest + "\r\n"));
    const std::string answer = idle.read_until_closed();
    // Answered, then closed by the server rather than the 3 s read time-out.
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_EQ(answer.find("<timeout>"), std::string::npos);
}

TEST(Front, ConnectionsPerClientAddressAreCapped) {
    auto config = quick_front();
    // Long deadlines keep the three silent held connections from being dropped by time-outs, so
    // only the cap of 3 per address can refuse the fourth.
    config.idle_timeout = 5s;
    config.request_deadline = 5s;
    config.max_connections_per_address = 3;
    TestService svc(config);
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(std::make_unique<RawConnection>(svc.port()));
    // Gives the server time to register the three held connections before the fourth arrives.
    std::this_thread::sleep_for(200ms);
    RawConnection refused(svc.port());
    refused.send_text(kPartialRequest + "\r\n");
    // An empty read means the fourth connection was closed without any answer.
    EXPECT_EQ(refused.read_until_closed(), "");
    // Another address is not held back by the first one's connections.
    RawConnection other(svc.port(), "127.0.0.2");
    // Connection: close makes the server close right after answering, so the read returns at once
    // instead of waiting on keep-alive.
    ASSERT_TRUE(other.send_text(kPartialRequest + "Connection: close\r\n\r\n"));
    EXPECT_EQ(other.read_until_closed().rfind("HTTP/1.1 200", 0), 0u);
    // A freed place is taken again.
    held.pop_back();
    std::this_thread::sleep_for(200ms);
    RawConnection again(svc.port());
    ASSERT_TRUE(again.send_text(kPartialRequest + "Connection: close\r\n\r\n"));
    EXPECT_EQ(again.read_until_closed().rfind("HTTP/1.1 200", 0), 0u);
}

TEST(Reliability, TwoThousandSlowConnectionsDoNotStopOrdinaryClients) {
    TestService svc;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 2000; ++i) {
        slow.push_back(std::make_unique<RawConnection>(svc.port()));
        ASSERT_TRUE(slow.back()->send_text(kPartialRequest));
    }
    std::atomic<bool> trickling{true};
    // Every 500 ms, adds one more header line to each slow connection, so all of them keep sending
    // for the whole run. Send failures are ignored here; they show up at the end as connections no
    // longer open.
    std::thread trickle([&] {
        for (int round = 0; trickling; ++round) {
            for (auto& c : slow)
                c->send_text("X-Slow-" + std::to_string(round) + ": 1\r\n");
            std::this_thread::sleep_for(500ms);
        }
    });
    // Ordinary clients, each with a short patience, while the slow ones hold their connections.
    std::atomic<int> answered{0}, failed{0};
    std::vector<std::thread> clients;
    // 4 threads × 100 GETs = 400 requests, each with 2 s connect and read time-outs. Only a 200
    // counts as answered; no response or any other status counts as failed.
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", svc.port());
            client.set_connection_timeout(2);
            client.set_read_timeout(2);
            for (int i = 0; i < 100; ++i) {
                auto res = client.Get("/api/system-settings");
                (res && res->status == 200 ? answered : failed)++;
            }
        });
    }
    for (auto& t : clients)
        t.join();
    // The trickle stops only after every client has finished, so the slow connections are active
    // during all 400 requests.
    trickling = false;
    trickle.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(answered, 400);
    size_t still_open = 0;
    for (auto& c : slow)
        still_open += c->open_and_silent();
    EXPECT_EQ(still_open, slow.size());
}

// The process's peak resident memory in KiB, since the last reset_peak().
long peak_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The line looks like "VmHWM:   123456 kB". substr(6) drops the label, and stol skips the
        // blanks and stops at " kB", giving 123456. Returns -1 when no such line exists.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}
void reset_peak() {
    // On Linux, writing 5 here resets VmHWM to the current resident size, so a later peak_kib
    // measures only growth after this call.
    std::ofstream("/proc/self/clear_refs") << "5";
}

TEST(Reliability, ASignInStormStaysWithinItsMemoryAndItsTries) {
    TestService svc;
    DemoWorld w{svc};
    reset_peak();
    const long before = peak_kib();
    std::mutex m;
    std::multiset<int> guesses, sign_ins;
    std::vector<std::thread> callers;
    // t % 16 == 0 holds for t = 0, 16, 32 and 48. So 4 threads sign in as staff with the right
    // password, and 60 guess the admin's password, each with a different wrong one.
    for (int t = 0; t < 64; ++t) {
        callers.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", svc.port());
            client.set_read_timeout(30);
            // Four terminals sign in with the staff account while the admin's is guessed at.
            const bool guess = t % 16 != 0;
            const json body = {
                {"email", guess ? plovani::db::kDemoAdminEmail : plovani::db::kDemoStaffEmail},
                {"password", guess ? "guess-" + std::to_string(t) : kPassword}};
            auto res = client.Post("/api/auth/login", body.dump(), "application/json");
            std::lock_guard lock(m);
            (guess ? guesses : sign_ins).insert(res ? res->status : 0);
            if (res && res->status == 429) {
                EXPECT_TRUE(res->has_header("Retry-After"));
                EXPECT_TRUE(json::parse(res->body)["message"].is_string());
            }
        });
    }
    for (auto& t : callers)
        t.join();
    // Two checks of 64 MiB at a time, whatever the number of callers.
    EXPECT_LT(peak_kib() - before, 400 * 1024);
    // The guesses got no more than the free tries between them; the rest were turned away.
    EXPECT_LE(guesses.count(401), 5u);
    // Every guess must be 401, 429 or 503, so a 200 or a missing response (0) makes the sum fall
    // short.
    EXPECT_EQ(guesses.count(401) + guesses.count(429) + guesses.count(503), guesses.size());
    EXPECT_GE(guesses.count(429), 1u);
    std::string seen;
    for (int s : sign_ins)
        seen += std::to_string(s) + " ";
    // seen lists all staff statuses for the failure message. Staff sign-ins must be 200 or 503,
    // never 429 or 401 from the admin account's guesses.
    EXPECT_EQ(sign_ins.count(200) + sign_ins.count(503), sign_ins.size()) << seen;
    EXPECT_GE(sign_ins.count(200), 1u);
}

namespace {

// The lines of this process's memory map that map the file itself.
int mappings_of(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    int found = 0;
    for (std::string line; std::getline(maps, line);) {
        // Each maps line ends with the mapped path, so a match must end with path and have a space
        // just before it. That stops "/tmp/x/kill.db" from matching a line for
        // "/other/tmp/x/kill.db".
        if (line.size() > path.size() &&
            line.compare(line.size() - path.size(), path.size(), path) == 0 &&
            line[line.size() - path.size() - 1] == ' ')
            ++found;
    }
    return found;
}

// How many of this process's threads run at each nice value.
std::map<int, int> threads_by_nice() {
    std::map<int, int> out;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        // The fields after the command name, which may hold blanks: state is the first.
        std::istringstream rest(stat.substr(stat.rfind(')') + 2));
        std::vector<std::string> fields{std::istream_iterator<std::string>(rest), {}};
        if (fields.size() > 16)
            ++out[std::stoi(fields[16])];
    }
    return out;
}

} // namespace

TEST(Reliability, ReadsAfterOtherConnectionsWritesDoNotMapTheDatabaseFile) {
    TestService svc;
    DemoWorld w{svc};
    // Every page in the database file, where a mapping would read it from.
    svc.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    // Alternates the two tables, placing an order as staff and then listing orders as admin. Each
    // read follows a write made by another caller.
    for (int i = 0; i < 4; ++i) {
        const auto placed =
            svc.call("POST", "/api/orders", w.staff_token,
                     {{"tableId", w.table(i % 2)},
                      {"items", {{{"menuItemId", w.item("Masala Chai")}, {"quantity", 1}}}}});
        ASSERT_TRUE(placed.status == 200 || placed.status == 201) << placed.raw;
        ASSERT_EQ(svc.call("GET", "/api/orders?restaurantId=" + w.rid, w.admin_token).status, 200);
    }
    // canonical resolves symlinks so the path matches how the kernel prints it in /proc/self/maps.
    EXPECT_EQ(mappings_of(std::filesystem::canonical(svc.db_path()).string()), 0);
}

TEST(Reliability, PasswordChecksAndSyncBatchesRunBelowTheRequestThreads) {
    plovani::http::ServiceConfig config;
    TestService svc(config);
    DemoWorld w{svc}; // its sign-ins have run checks
    const auto by_nice = threads_by_nice();
    constexpr int below = plovani::http::kBelowRequestsNice;
    // Exactly password_threads + batch_threads threads, as set in the default config, must run at
    // kBelowRequestsNice.
    EXPECT_EQ(by_nice.count(below) ? by_nice.at(below) : 0,
              static_cast<int>(config.password_threads + config.batch_threads));
    EXPECT_EQ(by_nice.size(), 2u) << "threads at a third priority";
    // More than 64 threads must run at nice 0.
    EXPECT_GT(by_nice.count(0) ? by_nice.at(0) : 0, 64) << "the request threads";
}

TEST(SignIn, FailuresMakeTheAccountWaitKnownOrNotAndASuccessClears) {
    plovani::http::ServiceConfig config;
    // A 1 s first wait makes the message and Retry-After value fixed and keeps the sleep below
    // short.
    config.account_throttle.first_wait = 1s;
    TestService svc(config);
    DemoWorld w{svc};
    auto login = [&](const std::string& email, const std::string& password) {
        return svc.call("POST", "/api/auth/login", "", {{"email", email}, {"password", password}});
    };
    // The same run for an existing and an unknown address: five wrong passwords each get 401. The
    // sixth try, even with the right password, gets 429, so the answer does not reveal whether the
    // account exists.
    for (const std::string email : {"admin@plovani.demo", "nobody@plovani.demo"}) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(login(email, "wrong-" + std::to_string(i)).status, 401) << email;
        // Even the right password waits now, and the answer says for how long.
        auto refused = login(email, kPassword);
        EXPECT_EQ(refused.status, 429) << email;
        EXPECT_EQ(refused.body["message"], "Too many failed sign-ins; try again in 1 second.");
        auto it = refused.headers.find("Retry-After");
        ASSERT_NE(it, refused.headers.end());
        EXPECT_EQ(it->second, "1");
    }
    // Just past the 1 s wait.
    std::this_thread::sleep_for(1100ms);
    EXPECT_EQ(login("admin@plovani.demo", kPassword).status, 200);
    // The success cleared the count: a slip of the finger is a plain refusal again.
    EXPECT_EQ(login("admin@plovani.demo", "typo").status, 401);
    EXPECT_EQ(login("admin@plovani.demo", kPassword).status, 200);
}

TEST(Reliability, KillDuringOrderLoadLosesNoAnsweredOrder) {
    namespace fs = std::filesystem;
    // The pid keeps directories of concurrently running test processes apart.
    const fs::path dir = fs::temp_directory_path() / ("plovani-kill-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string db = (dir / "kill.db").string();
    // A separate process, so it can be killed outright. Port 0 lets the service pick a port, read
    // back from running.port.
    auto running = start_service({"--db", db, "--port", "0", "--demo"});
    const auto login = [](int port, const char* email) {
        httplib::Client c("127.0.0.1", port);
        auto res = c.Post("/api/auth/login", json{{"email", email}, {"password", kPassword}}.dump(),
                          "application/json");
        return json::parse(res->body)["access_token"].get<std::string>();
    };
    const std::string token = login(running.port, plovani::db::kDemoStaffEmail);
    httplib::Client setup("127.0.0.1", running.port);
    const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
    const json tables = json::parse(setup.Get("/api/tables", auth)->body);
    const std::string item = json::parse(setup.Get("/api/menu-items", auth)->body)[0]["id"];

    std::mutex m;
    std::set<std::string> placed, paid;
    std::atomic<bool> going{true};
    std::vector<std::thread> floor;
    // Up to 4 workers, one per table, each looping place-then-pay with a one-item order until
    // stopped or until a call fails.
    for (size_t t = 0; t < 4 && t < tables.size(); ++t) {
        floor.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", running.port);
            client.set_read_timeout(5);
            const json body = {{"tableId", tables[t]["id"]},
                               {"items", {{{"menuItemId", item}, {"quantity", 1}}}}};
            while (going) {
                auto res = client.Post("/api/orders", auth, body.dump(), "application/json");
                // A failed or non-2xx answer ends the worker. After the kill, every worker ends
                // this way.
                if (!res || (res->status != 201 && res->status != 200))
                    return;
                const std::string id = json::parse(res->body)["id"];
                {
                    std::lock_guard lock(m);
                    // Ids are recorded only after an acknowledged placement, and paid ids only
                    // after an acknowledged payment. In-flight calls at the moment of the kill are
                    // never counted.
                    placed.insert(id);
                }
                auto done = client.Post("/api/orders/" + id + "/complete-payment", auth,
                                        R"({"paymentMethod":"CASH"})", "application/json");
                if (!done || done->status != 200)
                    return;
                std::lock_guard lock(m);
                paid.insert(id);
            }
        });
    }
    std::this_thread::sleep_for(1500ms);
    kill_service(running);
    // Workers blocked in a call when the process died leave through the failed response. Those
    // between calls leave through this flag.
    going = false;
    for (auto& t : floor)
        t.join();
    ASSERT_GT(placed.size(), 0u);

    // Restarts on the same database file to read back what survived.
    auto again = start_service({"--db", db, "--port", "0"});
    const std::string admin = login(again.port, plovani::db::kDemoAdminEmail);
    httplib::Client check("127.0.0.1", again.port);
    const httplib::Headers admin_auth = {{"Authorization", "Bearer " + admin}};
    const json stored = json::parse(check.Get("/api/orders", admin_auth)->body);
    std::map<std::string, std::string> status_of;
    for (const auto& o : stored)
        status_of[o["id"]] = o["status"];
    // Each acknowledged order must exist, and each acknowledged payment must read COMPLETED.
    for (const auto& id : placed)
        EXPECT_TRUE(status_of.count(id)) << "answered order " << id << " is missing";
    for (const auto& id : paid)
        EXPECT_EQ(status_of[id], "COMPLETED") << "answered payment of " << id << " is missing";
    stop_service(again);
    fs::remove_all(dir);
}

} // namespace
