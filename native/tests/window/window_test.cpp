/*
 * Checks the host window end to end by running the probe's "test" mode twice, back to back, in one
 * suite setup. Both runs share a temporary root whose XDG data and cache folders the probe
 * inherits, so the second run sees what the first one stored. Each HostWindow test only reads the
 * captured output, error text and PROBE_REPORT JSON of those two runs. A separate test runs the
 * "print" mode in its own folder and checks the paper offered by the second print dialog.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "probe_run.hpp"

namespace {

namespace fs = std::filesystem;
using plovani::probe_run::read_text;

// The parsed PROBE_REPORT JSON; it stays null when the line is missing or does not parse.
struct ProbeRun : plovani::probe_run::Captured {
    nlohmann::json report;
};

class HostWindow : public testing::Test {
  protected:
    // Both runs happen once, before any test. Their order matters: the second run's previousRuns
    // value and the doubled CSV row depend on the first run having gone first.
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() /
                ("plovani-window-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(root_ / "orders");
        // The file test mode offers for dropping: the orders folder plus /dropped-menu.csv.
        std::ofstream(root_ / "orders" / "dropped-menu.csv") << "name,price\nTea,20\n";
        // GLib's own lookup of the per-user folders; the program itself reads no variable.
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        first_ = run_probe();
        second_ = run_probe();
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    static ProbeRun run_probe() {
        ProbeRun run;
        // Assigning only the Captured base fills the exit status, output and errors, and the
        // report is filled on the next line.
        static_cast<plovani::probe_run::Captured&>(run) = plovani::probe_run::run_probe(
            PLOVANI_WINDOW_PROBE, "test " + plovani::probe_run::quoted((root_ / "orders").string()),
            60, root_ / "stderr.txt");
        // The prefix includes the space, so the text after it starts with the JSON.
        run.report = plovani::probe_run::report_line(run.out, "PROBE_REPORT ");
        return run;
    }

    // static inline lets the static setup and every test share these values without a definition
    // outside the class.
    static inline fs::path root_;
    static inline ProbeRun first_;
    static inline ProbeRun second_;
};

TEST_F(HostWindow, ClosingTheWindowEndsTheProgram) {
    EXPECT_EQ(first_.exit_status, 0) << first_.out << first_.errors;
    EXPECT_EQ(second_.exit_status, 0) << second_.out << second_.errors;
    ASSERT_TRUE(first_.report.is_object()) << first_.out << first_.errors;
    ASSERT_TRUE(second_.report.is_object()) << second_.out << second_.errors;
}

TEST_F(HostWindow, BridgeExistsBeforeThePagesOwnScript) {
    // Types the probe page recorded before its own script ran, so the bridge was already in place.
    const nlohmann::json& early = first_.report["early"];
    EXPECT_EQ(early["global"], "object");
    EXPECT_EQ(early["invoke"], "function");
    EXPECT_EQ(early["internals"], "object");
    EXPECT_EQ(early["ipc"], "function");
    EXPECT_EQ(early["third"], "undefined");
}

TEST_F(HostWindow, PageOriginIsFixedAndSecure) {
    EXPECT_EQ(first_.report["origin"], "plovani://localhost");
    EXPECT_EQ(first_.report["secure"], true);
    // 36 is the length of a UUID in its usual hyphenated text form.
    EXPECT_EQ(first_.report["uuidLength"], 36);
    EXPECT_EQ(first_.report["styled"], "rgb(15, 118, 110)");
}

TEST_F(HostWindow, WindowClientAreaIs1400By900) {
    EXPECT_EQ(first_.report["width"], 1400);
    EXPECT_EQ(first_.report["height"], 900);
}

TEST_F(HostWindow, FrameworkCommandsAndUnknownNamesAreRejected) {
    EXPECT_EQ(first_.report["close"],
              (nlohmann::json{{"rejected", "Command plugin:window|close not allowed by ACL"}}));
    EXPECT_EQ(first_.report["unknown"],
              (nlohmann::json{{"rejected", "Command Select_directory not found"}}));
    EXPECT_EQ(first_.report["viaIpc"],
              (nlohmann::json{{"rejected", "Command plugin:event|emit not allowed by ACL"}}));
    EXPECT_EQ(
        first_.report["badArgs"],
        (nlohmann::json{{"rejected", "invalid args `orderJson` for command `save_order_locally`: "
                                     "invalid type: map, expected a string"}}));
}

TEST_F(HostWindow, WrongKeyGetsNoAnswerAndOneErrorLine) {
    // "pending" means the call never settled. A missing WRONG_KEY_DELIVERED line shows
    // probe_handler never received it.
    EXPECT_EQ(first_.report["wrongKey"], "pending");
    EXPECT_EQ(first_.out.find("WRONG_KEY_DELIVERED"), std::string::npos);
    EXPECT_NE(first_.errors.find("call key does not match"), std::string::npos) << first_.errors;
}

TEST_F(HostWindow, SaveOrderLocallyFromThePageWritesTheCsv) {
    const nlohmann::json& answer = first_.report["order"];
    ASSERT_TRUE(answer.contains("resolved")) << answer;
    const fs::path log = answer["resolved"].get<std::string>();
    EXPECT_EQ(log.parent_path(), root_ / "orders" / "LocalOrders");
    const std::string text = read_text(log);
    // The header appears once, and the row appears once per run, both written to the same file.
    const std::string header = "Bill Number,Order ID,Date/Time,Table,Subtotal,Tax,Final "
                               "Amount,Payment Method,Status,Items\n";
    const std::string row =
        "57,\"o-1\",\"\",\"T5\",250.00,12.50,262.50,\"CASH\",\"PENDING\",\"Masala Dosa (x2)\"\n";
    // Both runs logged the same order into the same monthly file.
    EXPECT_EQ(text, header + row + row);
}

TEST_F(HostWindow, NothingNavigatesAwayOrOpensAWindow) {
    // A file dropped outside the page's drop area, links, scripts and frames: all stay.
    EXPECT_EQ(first_.report["stayed"], true);
    // The second drop, on the page's drop area, shows the drags were real file drops.
    const nlohmann::json& dropped = first_.report["dropped"];
    ASSERT_TRUE(dropped.is_object()) << dropped;
    // A text/uri-list type shows the drop carried files rather than plain text.
    EXPECT_NE(std::find(dropped["types"].begin(), dropped["types"].end(), "text/uri-list"),
              dropped["types"].end())
        << dropped;
    EXPECT_EQ(first_.report["frame"], "about:blank");
    EXPECT_EQ(first_.report["opened"], "nothing");
    EXPECT_EQ(first_.report["windows"], 1);
}

TEST_F(HostWindow, AlertAndConfirmAreTheProgramsOwnDialogsOverItsWindow) {
    EXPECT_EQ(first_.report["alerted"], true);
    EXPECT_EQ(first_.report["confirmed"], true);
    EXPECT_EQ(first_.report["declined"], false);
    // Gathers the DIALOG lines printed by answer_dialog; substr(7) skips "DIALOG ".
    std::vector<nlohmann::json> dialogs;
    std::istringstream lines(first_.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("DIALOG ")) {
            dialogs.push_back(nlohmann::json::parse(line.substr(7)));
        }
    }
    ASSERT_EQ(dialogs.size(), 3u) << first_.out;
    // The third message contains "cancel", so answer_dialog pressed Cancel, which is why declined
    // is false.
    const char* messages[] = {"Order placed", "Print the bill?", "Press cancel to keep the table"};
    for (size_t i = 0; i < dialogs.size(); ++i) {
        EXPECT_EQ(dialogs[i]["message"], messages[i]);
        EXPECT_EQ(dialogs[i]["title"], "Plovani");
        EXPECT_EQ(dialogs[i]["modal"], true);
        EXPECT_EQ(dialogs[i]["ownedByMain"], true);
    }
}

TEST_F(HostWindow, LocalStorageSurvivesARestart) {
    // The first run starts from an empty data folder, so nothing was kept yet; the second run sees
    // the first run's "1".
    EXPECT_TRUE(first_.report["previousRuns"].is_null()) << first_.report["previousRuns"];
    EXPECT_EQ(second_.report["previousRuns"], "1");
}

// The printer and paper chosen for one print are offered again for the next in the same run.
TEST(HostPrinting, TheSecondPrintStartsFromTheFirstOnesChoices) {
    // A folder of its own, away from HostWindow's root. setenv replaces the earlier XDG values for
    // this process and for the probe it starts.
    const fs::path dir =
        fs::temp_directory_path() /
        ("plovani-print-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    // 120 s is the limit given to the timeout command around the probe.
    const plovani::probe_run::Captured run = plovani::probe_run::run_probe(
        PLOVANI_WINDOW_PROBE, "print " + plovani::probe_run::quoted(dir.string()), 120,
        dir / "stderr.txt");
    const nlohmann::json report = plovani::probe_run::report_line(run.out, "PRINT_REPORT ");
    // Removed before the assertions, so a failing ASSERT that returns early still leaves no folder
    // behind.
    fs::remove_all(dir);
    ASSERT_TRUE(report.is_object()) << run.out << run.errors;
    ASSERT_EQ(report.value("outcome", ""), "second print dialog seen")
        << report.dump(2) << run.errors;
    ASSERT_EQ(report["dialogs"].size(), 2u) << report.dump(2);
    // Together with the next check, this shows the second dialog's A5 came from the first print's
    // choice, not from a default.
    EXPECT_NE(report["dialogs"][0]["paper"], "iso_a5") << "the first dialog already offered A5";
    EXPECT_EQ(report["dialogs"][1]["paper"], "iso_a5") << report.dump(2);
}

} // namespace
