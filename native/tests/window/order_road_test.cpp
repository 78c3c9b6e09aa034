// The orders folder chosen on the settings screen through the host's folder picker, then a
// placed order from the real web application, in the real host window, against the real
// back-office: the folder must be stored, the page must reach save_order_locally and the
// month's CSV in that folder must get the row for the order the back-office holds.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "probe_child.hpp"
#include "probe_run.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using plovani::probe_run::read_text;

// The shipped web build's API base is fixed at build time to this address.
constexpr const char* kHost = "127.0.0.1";
constexpr int kPort = 8787;

constexpr const char* kHeader = "Bill Number,Order ID,Date/Time,Table,Subtotal,Tax,Final "
                                "Amount,Payment Method,Status,Items\n";

// "<Month>_<Year>_Orders.csv" for the UTC month of now, worked out here on its own.
std::string month_log_name() {
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return std::string(kMonths[utc.tm_mon]) + "_" + std::to_string(utc.tm_year + 1900) +
           "_Orders.csv";
}

// An amount as the order log and the exports write it; the amounts here hold no exact tie.
std::string two_decimals(double amount) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", amount);
    return text;
}

// Today's UTC date as year-month-day, worked out here on its own.
std::string utc_date() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

bool port_answers(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, kHost, &address.sin_addr);
    const bool answered =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answered;
}

// Whether the web view's local storage, as WebKit has written it to the disk under
// `data_home`, holds a key starting with `prefix`. WebKit writes local storage in batches about
// half a second apart, and a kill -9 loses what it has not written yet.
bool local_storage_on_disk_holds(const fs::path& data_home, const std::string& prefix) {
    // The file of the page's origin, plovani://localhost.
    const fs::path file =
        data_home / "app.plovani.pos" / "localstorage" / "plovani_localhost_0.localstorage";
    if (!fs::exists(file)) {
        return false;
    }
    sqlite3* db = nullptr;
    bool held = false;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM ItemTable WHERE substr(key, 1, length(?1)) = ?1",
                               -1, &query, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(query, 1, prefix.c_str(), -1, SQLITE_TRANSIENT);
            held = sqlite3_step(query) == SQLITE_ROW;
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return held;
}

class OrderRoad : public testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("plovani-order-road-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(root_ / "orders");
        // A fresh web view profile: empty local storage and token key store.
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    }

    void TearDown() override {
        stop_backoffice();
        fs::remove_all(root_);
    }

    // Starts the back-office on the fixed port with demo data; the reason when it did not.
    std::string start_backoffice() {
        if (port_answers(kPort)) {
            return "something already listens on 127.0.0.1:8787, the address the web build "
                   "talks to; stop it and run the test again";
        }
        const fs::path errors = root_ / "backoffice-stderr.txt";
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            return "no pipe for the back-office's output";
        }
        const std::string db = (root_ / "backoffice.db").string();
        const std::string port = std::to_string(kPort);
        const pid_t pid = fork();
        if (pid == 0) {
            // Ends with this test even if the test itself is killed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], STDOUT_FILENO);
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, STDERR_FILENO);
            execl(PLOVANI_BACKOFFICE, PLOVANI_BACKOFFICE, "serve", "--db", db.c_str(), "--host",
                  kHost, "--port", port.c_str(), "--demo", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        if (pid < 0) {
            close(out[0]);
            return "could not start the back-office";
        }
        backoffice_ = pid;
        backoffice_out_ = out[0];

        const std::string ready = "listening on http://127.0.0.1:" + port;
        std::string seen;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen.find(ready) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                give_up - std::chrono::steady_clock::now());
            pollfd watch{backoffice_out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
                return "the back-office did not say it was listening within 20 s; it wrote: " +
                       seen + read_text(errors);
            }
            char buffer[512];
            const ssize_t got = read(backoffice_out_, buffer, sizeof buffer);
            if (got <= 0) {
                return "the back-office ended before listening; it wrote: " + seen +
                       read_text(errors);
            }
            seen.append(buffer, static_cast<std::size_t>(got));
        }
        return {};
    }

    void stop_backoffice() {
        if (backoffice_ <= 0) {
            return;
        }
        kill(backoffice_, SIGTERM);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = waitpid(backoffice_, &status, WNOHANG) == backoffice_;
            if (!ended) {
                usleep(100 * 1000);
            }
        }
        if (!ended) {
            kill(backoffice_, SIGKILL);
            waitpid(backoffice_, &status, 0);
        }
        backoffice_ = -1;
        close(backoffice_out_);
        backoffice_out_ = -1;
    }

    // Every order of the demo restaurant, read back as its admin.
    static json backoffice_orders() {
        httplib::Client client(kHost, kPort);
        // A sign-in hashes its password; on a busy machine that takes longer than the
        // client's default few seconds.
        client.set_read_timeout(std::chrono::seconds(30));
        const auto login =
            client.Post("/api/auth/login",
                        json{{"email", "admin@plovani.demo"}, {"password", "demo1234"}}.dump(),
                        "application/json");
        if (!login || login->status != 200) {
            return nullptr;
        }
        const json session = json::parse(login->body, nullptr, false);
        const std::string token = session.value("access_token", session.value("token", ""));
        const std::string restaurant = session["user"].value("restaurantId", "");
        const auto orders = client.Get("/api/orders?restaurantId=" + restaurant,
                                       httplib::Headers{{"Authorization", "Bearer " + token}});
        if (!orders || orders->status != 200) {
            return nullptr;
        }
        return json::parse(orders->body, nullptr, false);
    }

    // Signs in to the back-office as `email`; the token and the user's restaurant.
    static std::pair<std::string, std::string> session(httplib::Client& client,
                                                       const std::string& email) {
        const auto login =
            client.Post("/api/auth/login", json{{"email", email}, {"password", "demo1234"}}.dump(),
                        "application/json");
        if (!login || login->status != 200) {
            return {};
        }
        const json answer = json::parse(login->body, nullptr, false);
        return {answer.value("access_token", answer.value("token", "")),
                answer["user"].value("restaurantId", "")};
    }

    // Places one order through the service, as staff: the first item of that name on table 1.
    static json place_order(const std::string& item, int quantity) {
        httplib::Client client(kHost, kPort);
        const auto [token, restaurant] = session(client, "staff@plovani.demo");
        const httplib::Headers auth{{"Authorization", "Bearer " + token}};
        const auto tables = client.Get("/api/tables?restaurantId=" + restaurant, auth);
        const auto items = client.Get("/api/menu-items?restaurantId=" + restaurant, auth);
        if (!tables || !items) {
            return nullptr;
        }
        std::string table_id, item_id;
        for (const json& t : json::parse(tables->body, nullptr, false)) {
            if (t.value("number", "") == "1")
                table_id = t.value("id", "");
        }
        for (const json& m : json::parse(items->body, nullptr, false)) {
            if (m.value("name", "") == item)
                item_id = m.value("id", "");
        }
        const json order = {{"restaurantId", restaurant},
                            {"tableId", table_id},
                            {"items", {{{"menuItemId", item_id}, {"quantity", quantity}}}},
                            {"couponCode", nullptr}};
        const auto placed = client.Post("/api/orders", auth, order.dump(), "application/json");
        if (!placed || placed->status / 100 != 2) {
            return nullptr;
        }
        return json::parse(placed->body, nullptr, false);
    }

    fs::path root_;
    pid_t backoffice_ = -1;
    int backoffice_out_ = -1;
};

TEST_F(OrderRoad, FolderChosenInSettingsThenPlacedOrderReachesItsMonthlyCsv) {
    const std::string refused = start_backoffice();
    ASSERT_TRUE(refused.empty()) << "back-office: " << refused;

    const fs::path orders_dir = root_ / "orders";
    const std::string name_before = month_log_name();
    const plovani::probe_run::Captured run = plovani::probe_run::run_probe(
        PLOVANI_WINDOW_PROBE, "order " + plovani::probe_run::quoted(orders_dir.string()), 180,
        root_ / "probe-stderr.txt");
    const std::string name_after = month_log_name();
    const json report = plovani::probe_run::report_line(run.out, "ROAD_REPORT ");
    const std::string trace =
        "\n--- probe output ---\n" + run.out + "\n--- probe errors ---\n" + run.errors;

    ASSERT_TRUE(report.is_object()) << "the probe gave no report" << trace;
    EXPECT_EQ(run.exit_status, 0) << trace;
    ASSERT_EQ(report["driver"].value("ok", false), true)
        << "the page could not be driven to Place Order: " << report.dump(2) << trace;
    // Offline, the page logs its own draft instead of the back-office's order.
    EXPECT_EQ(report["driver"]["online"], true) << report.dump(2);
    // The folder went through the bridge's picker, was stored and is shown with LocalOrders.
    EXPECT_EQ(report.value("pickerTitle", ""), "Select Local Orders Storage Folder");
    EXPECT_EQ(report["picks"], json::array({{{"resolved", orders_dir.string()}}}))
        << report.dump(2);
    EXPECT_EQ(report["driver"].value("storedFolder", ""), orders_dir.string());
    EXPECT_EQ(report["driver"].value("folderLine", ""),
              "\U0001F4C1 Logs will be saved to: " + orders_dir.string() + "/LocalOrders/");
    EXPECT_EQ(report["alerts"],
              json::array({"Success! Selected local storage directory: " + orders_dir.string()}))
        << report.dump(2);

    // The month may turn while the probe runs; either name is the month of the order.
    fs::path log = orders_dir / "LocalOrders" / name_before;
    if (!fs::exists(log) && name_after != name_before) {
        log = orders_dir / "LocalOrders" / name_after;
    }
    ASSERT_TRUE(fs::exists(log)) << "no " << log
                                 << "; probe outcome: " << report.value("outcome", "") << "\n"
                                 << report.dump(2) << trace;
    EXPECT_EQ(report["saves"], json::array({{{"resolved", log.string()}}}))
        << "save_order_locally should have been called once and answered with the log's path";

    // The row names the order the back-office created from the page's placement.
    const json orders = backoffice_orders();
    ASSERT_TRUE(orders.is_array()) << "could not read the back-office's orders";
    ASSERT_EQ(orders.size(), 1u) << orders.dump(2);
    const json& order = orders[0];
    EXPECT_EQ(order["table"]["number"], "1") << order.dump(2);
    ASSERT_EQ(order["items"].size(), 1u) << order.dump(2);
    EXPECT_EQ(order["items"][0]["menuItemName"], "Paneer Tikka") << order.dump(2);
    EXPECT_EQ(order["items"][0]["quantity"], 1) << order.dump(2);

    const std::string row = std::to_string(order["billNumber"].get<long long>()) + ",\"" +
                            order["id"].get<std::string>() + "\",\"" +
                            order["createdAt"].get<std::string>() + "\",\"1\",250.00," +
                            two_decimals(order["taxAmount"].get<double>()) + "," +
                            two_decimals(order["finalAmount"].get<double>()) +
                            ",\"CASH\",\"PENDING\",\"Paneer Tikka (x1)\"\n";
    EXPECT_EQ(read_text(log), std::string(kHeader) + row);
}

// The analytics screen's export inside the real host: save_csv_file gets the orders CSV and
// the suggested name, the real save dialog is answered with a folder, and the file written
// there holds exactly the text the page handed over.
TEST_F(OrderRoad, ExportedCsvReachesTheFileChosenInTheSaveDialog) {
    const std::string refused = start_backoffice();
    ASSERT_TRUE(refused.empty()) << "back-office: " << refused;
    const json placed = place_order("Paneer Tikka", 2);
    ASSERT_TRUE(placed.is_object()) << "could not place the order to export";

    const fs::path save_dir = root_ / "exports";
    fs::create_directories(save_dir);
    const std::string day_before = utc_date();
    const plovani::probe_run::Captured run = plovani::probe_run::run_probe(
        PLOVANI_WINDOW_PROBE, "export " + plovani::probe_run::quoted(save_dir.string()), 180,
        root_ / "probe-stderr.txt");
    const std::string day_after = utc_date();
    const json report = plovani::probe_run::report_line(run.out, "EXPORT_REPORT ");
    const std::string trace =
        "\n--- probe output ---\n" + run.out + "\n--- probe errors ---\n" + run.errors;

    ASSERT_TRUE(report.is_object()) << "the probe gave no report" << trace;
    EXPECT_EQ(run.exit_status, 0) << trace;
    ASSERT_EQ(report.value("outcome", ""), "saved alert shown") << report.dump(2) << trace;
    EXPECT_EQ(report["alerts"], json::array({"CSV Exported successfully!"})) << report.dump(2);

    ASSERT_EQ(report["saves"].size(), 1u) << report.dump(2);
    const json& save = report["saves"][0];
    const std::string name = save.value("defaultName", "");
    EXPECT_TRUE(name == "orders_export_" + day_before + ".csv" ||
                name == "orders_export_" + day_after + ".csv")
        << name;
    EXPECT_EQ(save["resolved"], true) << report.dump(2);
    ASSERT_EQ(report["dialogs"].size(), 1u) << report.dump(2);
    EXPECT_EQ(report["dialogs"][0]["suggestedName"], name);

    // The page's text: the header and the one order, every cell quoted, no line break at the end.
    const std::string content = save.value("content", "");
    const std::string header = "\"Order ID\",\"Date\",\"Table\",\"Items Ordered\",\"Subtotal "
                               "(Before Tax)\",\"Tax Amount\",\"Final Amount\",\"Status\"";
    const std::string bill = std::to_string(placed["billNumber"].get<long long>());
    ASSERT_EQ(content.rfind(header + "\n\"" + bill + "\",\"", 0), 0u) << content;
    const std::size_t date_end = content.find("\",\"", header.size() + bill.size() + 4);
    ASSERT_NE(date_end, std::string::npos) << content;
    EXPECT_EQ(content.substr(date_end),
              "\",\"1\",\"2x Paneer Tikka\",\"500.00\",\"25.00\",\"525.00\",\"PENDING\"");

    const fs::path file = save_dir / name;
    ASSERT_TRUE(fs::exists(file)) << "nothing at " << file << "\n" << report.dump(2);
    EXPECT_EQ(read_text(file), content);
}

// A cashier's offline bill is a fact the terminal keeps: the back-office stops answering, an
// order is placed and billed, the program and its web processes are killed -9 the moment the
// bill is drawn; started again (the service still down) it shows the order waiting, its table
// occupied with that order in the cart, and once the service is back the order reaches it
// exactly once.
TEST_F(OrderRoad, OfflineBillSurvivesAKillDashNineAndIsSentOnce) {
    using namespace std::chrono_literals;
    using plovani::probe_child::Child;
    const std::string refused = start_backoffice();
    ASSERT_TRUE(refused.empty()) << "back-office: " << refused;

    const auto errors = [this](const char* name) { return root_ / (name + std::string(".txt")); };
    {
        Child billing(PLOVANI_WINDOW_PROBE, {"bill", "service"}, errors("bill"));
        ASSERT_TRUE(billing.line_starting("CUT_READY", 120s))
            << billing.out() << read_text(errors("bill"));
        // The table list the terminal loaded online is on the disk before the cut: a terminal
        // killed within half a second of its first load would restart with no floor at all.
        const auto give_up = std::chrono::steady_clock::now() + 30s;
        while (!local_storage_on_disk_holds(root_ / "data", "pos_tables_")) {
            ASSERT_LT(std::chrono::steady_clock::now(), give_up)
                << "the tables copy was not on the disk 30 s after CUT_READY";
            usleep(50 * 1000);
        }
        stop_backoffice();
        ASSERT_TRUE(billing.line_starting("BILL_SHOWN ", 60s))
            << billing.out() << read_text(errors("bill"));
        billing.kill_tree();
    }

    {
        // Started again with the service still away: table 1 is occupied, its cart the order.
        Child waiting(PLOVANI_WINDOW_PROBE, {"header", "floor"}, errors("waiting"));
        const auto tile = waiting.line_starting("FLOOR ", 60s);
        ASSERT_TRUE(tile) << waiting.out() << read_text(errors("waiting"));
        EXPECT_NE(json::parse(*tile).value("tile", "").find("Occupied"), std::string::npos)
            << *tile;
        const auto cart = waiting.line_starting("FLOOR ", 30s);
        ASSERT_TRUE(cart) << "the occupied table's cart did not fill:\n"
                          << waiting.out() << read_text(errors("waiting"));
        const json lines = json::parse(*cart).value("cart", json::array());
        ASSERT_EQ(lines.size(), 1u) << *cart;
        EXPECT_NE(lines[0].get<std::string>().find("Paneer Tikka"), std::string::npos) << *cart;
        const auto header = waiting.line_starting("HEADER offline | Sync (1 pending)", 60s);
        EXPECT_TRUE(header) << "the billed order is not waiting after the restart:\n"
                            << waiting.out() << read_text(errors("waiting"));
        kill(waiting.pid(), SIGTERM);
        EXPECT_EQ(waiting.wait_exit(30s), 0) << read_text(errors("waiting"));
    }

    const std::string again = start_backoffice();
    ASSERT_TRUE(again.empty()) << "back-office: " << again;
    Child sending(PLOVANI_WINDOW_PROBE, {"header", "-"}, errors("sending"));
    json orders;
    for (const auto give_up = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < give_up;) {
        orders = backoffice_orders();
        if (orders.is_array() && !orders.empty()) {
            break;
        }
        usleep(200 * 1000); // polling the service for the order, bounded by the deadline
    }
    // Once the service holds the order, the queue empties: the header shows the connection and
    // nothing else.
    const bool drained = sending.state_becomes("HEADER ", "online", 60s);
    kill(sending.pid(), SIGTERM);
    EXPECT_EQ(sending.wait_exit(30s), 0) << read_text(errors("sending"));

    ASSERT_TRUE(orders.is_array()) << "could not read the back-office's orders";
    ASSERT_EQ(orders.size(), 1u) << orders.dump(2) << sending.out();
    const json& order = orders[0];
    EXPECT_EQ(order["table"]["number"], "1") << order.dump(2);
    ASSERT_EQ(order["items"].size(), 1u) << order.dump(2);
    EXPECT_EQ(order["items"][0]["menuItemName"], "Paneer Tikka") << order.dump(2);
    EXPECT_EQ(order["items"][0]["quantity"], 1) << order.dump(2);
    EXPECT_TRUE(drained) << "the queue did not empty:\n" << sending.out();
    EXPECT_EQ(backoffice_orders().size(), 1u) << "sent more than once";
}

// A download the page starts itself (the menu template, a blob link with a file name) goes
// through the host's save dialog under the page's name and arrives whole.
TEST_F(OrderRoad, MenuTemplateDownloadsThroughTheSaveDialog) {
    const std::string refused = start_backoffice();
    ASSERT_TRUE(refused.empty()) << "back-office: " << refused;
    const fs::path save_dir = root_ / "downloads";
    fs::create_directories(save_dir);
    const plovani::probe_run::Captured run = plovani::probe_run::run_probe(
        PLOVANI_WINDOW_PROBE, "template " + plovani::probe_run::quoted(save_dir.string()), 180,
        root_ / "probe-stderr.txt");
    const json report = plovani::probe_run::report_line(run.out, "EXPORT_REPORT ");
    const std::string trace =
        "\n--- probe output ---\n" + run.out + "\n--- probe errors ---\n" + run.errors;

    ASSERT_TRUE(report.is_object()) << "the probe gave no report" << trace;
    EXPECT_EQ(run.exit_status, 0) << trace;
    ASSERT_EQ(report.value("outcome", ""), "download finished") << report.dump(2) << trace;
    ASSERT_EQ(report["dialogs"].size(), 1u) << report.dump(2);
    EXPECT_EQ(report["dialogs"][0]["title"], "Save File");
    EXPECT_EQ(report["dialogs"][0]["suggestedName"], "menu_template.csv");
    EXPECT_EQ(report["saves"], json::array()) << "the template must not go through save_csv_file";

    const std::string expected =
        "Item Name,Category,Price,Emoji,Description,Available\n"
        "Margarita Pizza,Pizza,399.00,\U0001F355,Classic cheese pizza with fresh basil,true\n"
        "Veg Burger,Burgers,149.00,\U0001F354,Crispy double-patty veggie burger,true\n"
        "French Fries,Snacks,99.00,\U0001F35F,Crispy golden fries served with ketchup,true\n"
        "Mango Shake,Beverages,129.00,\U0001F96D,Rich and creamy fresh mango shake,true\n"
        "Chocolate Brownie,Desserts,179.00,\U0001F370,Warm chocolate brownie with walnuts,true";
    ASSERT_EQ(expected.size(), 428u);
    const fs::path file = save_dir / "menu_template.csv";
    ASSERT_TRUE(fs::exists(file)) << "nothing at " << file << "\n" << report.dump(2);
    EXPECT_EQ(read_text(file), expected);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(save_dir)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"menu_template.csv"}) << "left-overs beside the file";
}

} // namespace
