/*
 * Checks the monthly order log. order_log_file_name picks the file from a time's UTC month, and
 * order_log_folder appends LocalOrders to a target. save_order_locally parses the order JSON,
 * creates the folder and the file, and writes the header only when it creates the file. It then
 * appends one row and answers with the path, or with an error text naming the step that failed.
 * Faults come from real file-system states, a file-size cap and racing processes.
 */
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "commands/order_log.hpp"
#include "temp_folder.hpp"
#include "text/utf8_text.hpp"

namespace plovani {
namespace {

using namespace std::chrono;
using testing_support::TempFolderTest;

const sys_days kMarch2026 = sys_days{year{2026} / March / 14};
// The row an empty object yields: bill number 0, no id or time, N/A for the table, zero amounts,
// CASH, PENDING and no items, ended by the newline the log adds.
const std::string kEmptyRow = "0,\"\",\"\",\"N/A\",0.00,0.00,0.00,\"CASH\",\"PENDING\",\"\"\n";

struct MonthCase {
    const char* name;
    system_clock::time_point now;
    const char* file_name;
};

// These times fall just either side of month and year boundaries, some at local hours that belong
// to another month, and show that the month comes from UTC alone.
const MonthCase kMonthCases[] = {
    {"mid_month", kMarch2026 + hours{12}, "March_2026_Orders.csv"},
    {"first_second_of_month", sys_days{year{2026} / March / 1}, "March_2026_Orders.csv"},
    {"last_second_before", sys_days{year{2026} / March / 1} - seconds{1},
     "February_2026_Orders.csv"},
    // 01:00 on 1 March at UTC+05:30 is still February in UTC.
    {"east_of_utc_first_of_month", sys_days{year{2026} / March / 1} - hours{4} - minutes{30},
     "February_2026_Orders.csv"},
    // 23:00 on 31 March at UTC-05:00 is already April in UTC.
    {"west_of_utc_last_of_month", sys_days{year{2026} / April / 1} + hours{4},
     "April_2026_Orders.csv"},
    {"new_year", sys_days{year{2026} / January / 1}, "January_2026_Orders.csv"},
    {"old_year", sys_days{year{2026} / January / 1} - milliseconds{1}, "December_2025_Orders.csv"},
    {"leap_day", sys_days{year{2028} / February / 29} + hours{23}, "February_2028_Orders.csv"},
    {"every_month_name", sys_days{year{2031} / September / 30}, "September_2031_Orders.csv"},
};

void PrintTo(const MonthCase& c, std::ostream* out) {
    *out << c.name;
}

class OrderLogMonthTest : public ::testing::TestWithParam<MonthCase> {};

TEST_P(OrderLogMonthTest, NamesTheFileAfterTheUtcMonth) {
    EXPECT_EQ(order_log_file_name(GetParam().now), GetParam().file_name);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderLogMonthTest, ::testing::ValuesIn(kMonthCases),
                         [](const ::testing::TestParamInfo<MonthCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(OrderLogFolder, AddsOneSeparatorOnlyWhenNoneEndsTheFolder) {
    // A trailing slash or backslash already counts as a separator, so no second one is added. An
    // empty target gives the relative LocalOrders, and the root gives /LocalOrders.
    const std::pair<std::string, std::string> cases[] = {
        {"/srv/orders", "/srv/orders/LocalOrders"},    {"/srv/orders/", "/srv/orders/LocalOrders"},
        {"/srv/orders\\", "/srv/orders\\LocalOrders"}, {"", "LocalOrders"},
        {"relative", "relative/LocalOrders"},          {"/", "/LocalOrders"},
    };
    for (const auto& [target, folder] : cases) {
        EXPECT_EQ(order_log_folder(target), folder) << target;
    }
}

// Wraps save_order_locally with the March 2026 default; march_file builds the expected log path
// under the base's temporary folder for a target.
class OrderLogFileTest : public TempFolderTest {
  protected:
    CommandOutcome save(const std::string& order_json, const std::string& target,
                        system_clock::time_point now = kMarch2026) {
        return save_order_locally(order_json, target, now);
    }
    std::string march_file(const std::string& target) const {
        return path(target + "/LocalOrders/March_2026_Orders.csv");
    }
};

TEST_F(OrderLogFileTest, WritesTheHeaderOnlyWhenItCreatesTheFile) {
    const CommandOutcome first = save(R"({"billNumber":1})", path("orders"));
    ASSERT_TRUE(first.ok) << first.text;
    EXPECT_EQ(first.text, march_file("orders"));
    const std::string after_first = read_file(first.text);
    // The header line, newline included, is 91 bytes long, so this pins the header's exact length.
    EXPECT_EQ(after_first.find('\n') + 1, 91u);
    EXPECT_EQ(after_first, std::string(kOrderLogHeader) +
                               "1,\"\",\"\",\"N/A\",0.00,0.00,0.00,\"CASH\",\"PENDING\",\"\"\n");

    const CommandOutcome second = save(R"({"billNumber":2})", path("orders"));
    ASSERT_TRUE(second.ok) << second.text;
    EXPECT_EQ(read_file(second.text),
              after_first + "2,\"\",\"\",\"N/A\",0.00,0.00,0.00,\"CASH\",\"PENDING\",\"\"\n");
}

// Golden: a month's file written before amounts had two decimals keeps its rows as they are; the
// new row defuses a formula-like table number and writes a negative and a float-noise amount
// as numbers with two decimals.
TEST_F(OrderLogFileTest, GoldenRowBesideAnEarlierRowOfTheMonth) {
    // The folder and a file with an older-style row are made beforehand, so save only appends, and
    // amounts like 262.5 in the earlier row stay as written.
    std::filesystem::create_directories(path("orders/LocalOrders"));
    const std::string earlier =
        std::string(kOrderLogHeader) +
        "5,\"o-5\",\"\",\"T1\",262.5,13.125,275.625,\"CASH\",\"PAID\",\"\"\n";
    write_file(march_file("orders"), earlier);
    // The table number starts with =, the tax is negative and two amounts carry binary noise.
    // Expected: an apostrophe before the formula with its quotes doubled, -5 as -5.00,
    // 10.450000000000001 as 10.45 and 41.400000000000006 as 41.40.
    const char* order =
        R"~({"billNumber":6,"id":"o-6","table":{"number":"=HYPERLINK(\"http://x\",\"click\")"},)~"
        R"~("totalAmount":10.450000000000001,"taxAmount":-5,"finalAmount":41.400000000000006,)~"
        R"~("status":"COMPLETED","items":[{"name":"Chai","quantity":1}]})~";
    const CommandOutcome saved = save(order, path("orders"));
    ASSERT_TRUE(saved.ok) << saved.text;
    EXPECT_EQ(read_file(saved.text),
              earlier +
                  "6,\"o-6\",\"\",\"'=HYPERLINK(\"\"http://x\"\",\"\"click\"\")\",10.45,-5.00,"
                  "41.40,\"CASH\",\"COMPLETED\",\"Chai (x1)\"\n");
}

// The header depends on whether save creates the file, not on its size, so a present but empty
// file gets only the row.
TEST_F(OrderLogFileTest, EmptyExistingFileGetsNoHeaderAndDeletedFileGetsOneAgain) {
    std::filesystem::create_directories(path("orders/LocalOrders"));
    write_file(march_file("orders"), "");
    ASSERT_TRUE(save("{}", path("orders")).ok);
    EXPECT_EQ(read_file(march_file("orders")), kEmptyRow);

    std::filesystem::remove(march_file("orders"));
    ASSERT_TRUE(save("{}", path("orders")).ok);
    EXPECT_EQ(read_file(march_file("orders")), std::string(kOrderLogHeader) + kEmptyRow);
}

TEST_F(OrderLogFileTest, NewMonthStartsANewFileAndLeavesTheOldOne) {
    ASSERT_TRUE(save("{}", path("orders")).ok);
    const CommandOutcome april =
        save("{}", path("orders"), sys_days{year{2026} / April / 1} + seconds{1});
    ASSERT_TRUE(april.ok) << april.text;
    EXPECT_EQ(april.text, path("orders/LocalOrders/April_2026_Orders.csv"));
    EXPECT_EQ(read_file(april.text), std::string(kOrderLogHeader) + kEmptyRow);
    EXPECT_EQ(read_file(march_file("orders")), std::string(kOrderLogHeader) + kEmptyRow);
}

// Each target has its own LocalOrders, made even under a missing parent such as deeper, so both
// new files start with a header.
TEST_F(OrderLogFileTest, DifferentFoldersWriteDifferentFiles) {
    const CommandOutcome one = save("{}", path("one"));
    const CommandOutcome two = save("{}", path("deeper/two"));
    ASSERT_TRUE(one.ok && two.ok) << one.text << two.text;
    EXPECT_NE(one.text, two.text);
    EXPECT_EQ(read_file(one.text), std::string(kOrderLogHeader) + kEmptyRow);
    EXPECT_EQ(read_file(two.text), std::string(kOrderLogHeader) + kEmptyRow);
}

TEST_F(OrderLogFileTest, TrailingSeparatorGivesTheSamePath) {
    const CommandOutcome bare = save("{}", path("orders"));
    // A trailing slash leads to the same file, so the second row joins the first under one header.
    const CommandOutcome trailing = save("{}", path("orders") + "/");
    ASSERT_TRUE(bare.ok && trailing.ok);
    EXPECT_EQ(trailing.text, bare.text);
    EXPECT_EQ(read_file(bare.text), std::string(kOrderLogHeader) + kEmptyRow + kEmptyRow);
}

// The working directory belongs to the whole process. It is set to the temporary folder only for
// the call and put back before the ASSERT, which would return early and leave it changed.
TEST_F(OrderLogFileTest, EmptyFolderIsTheWorkingDirectory) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    const CommandOutcome outcome = save("{}", "");
    std::filesystem::current_path(previous);
    ASSERT_TRUE(outcome.ok) << outcome.text;
    EXPECT_EQ(outcome.text, "LocalOrders/March_2026_Orders.csv");
    EXPECT_TRUE(std::filesystem::is_regular_file(path(outcome.text)));
}

TEST_F(OrderLogFileTest, MalformedJsonTouchesNothing) {
    // Each of these is rejected: a cut-off object, no input, two values, single quotes, a number
    // too large for a double, bytes before the brace, and NUL bytes after a value or inside a
    // string. The explicit lengths 19 and 12 keep those NUL bytes in the text.
    for (const std::string& bad :
         {std::string("{\"billNumber\":"), std::string(""), std::string("{} {}"),
          std::string("{'a':1}"), std::string("[1e400]"), std::string("\xEF\xBB\xBF{}"),
          std::string("{}\0{\"billNumber\":1}", 19), std::string("{\"id\":\"a\0b\"}", 12)}) {
        const CommandOutcome outcome = save(bad, path("orders"));
        EXPECT_FALSE(outcome.ok) << bad;
        EXPECT_TRUE(outcome.text.starts_with("Failed to parse order JSON: ")) << outcome.text;
    }
    EXPECT_NE(save("{\"a\":", path("orders")).text.find("line 1, column 6"), std::string::npos);
    EXPECT_NE(save(std::string("{\n}\0", 4), path("orders")).text.find("line 2, column 2"),
              std::string::npos);
    // The description quotes what was read, here the first byte of a two-byte character.
    const CommandOutcome cut = save("\xC3\xA9", path("orders"));
    EXPECT_TRUE(cut.text.starts_with("Failed to parse order JSON: ")) << cut.text;
    // Running the text through to_valid_utf8 changes nothing, so the quoted byte did not make the
    // message invalid UTF-8.
    EXPECT_EQ(to_valid_utf8(cut.text), cut.text);
    EXPECT_NE(cut.text.find("\xEF\xBF\xBD"), std::string::npos) << cut.text;
    // Parsing comes before any folder is made, so a failed parse leaves no target folder behind.
    EXPECT_FALSE(std::filesystem::exists(path("orders")));
}

// The system's message, then its code in parentheses.
void expect_os_error(const CommandOutcome& outcome, const std::string& prefix, int code) {
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.text.starts_with(prefix)) << outcome.text;
    const std::string suffix = " (os error " + std::to_string(code) + ")";
    ASSERT_GT(outcome.text.size(), prefix.size() + suffix.size()) << outcome.text;
    EXPECT_EQ(outcome.text.substr(outcome.text.size() - suffix.size()), suffix) << outcome.text;
}

TEST_F(OrderLogFileTest, FolderBlockedByAFile) {
    write_file(path("plain-file"), "x");
    expect_os_error(save("{}", path("plain-file")), "Failed to create folder: ", ENOTDIR);

    std::filesystem::create_directories(path("orders"));
    write_file(path("orders/LocalOrders"), "x");
    const CommandOutcome outcome = save("{}", path("orders"));
    EXPECT_TRUE(outcome.text.starts_with("Failed to create folder: ")) << outcome.text;
    EXPECT_EQ(read_file(path("orders/LocalOrders")), "x");
}

// A folder in place of the month's file makes the open fail with EISDIR, and the folder is left as
// it was.
TEST_F(OrderLogFileTest, LogFileThatCannotBeOpened) {
    std::filesystem::create_directories(march_file("orders"));
    expect_os_error(save("{}", path("orders")), "Failed to open CSV file: ", EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(march_file("orders")));
}

TEST_F(OrderLogFileTest, RowThatCannotBeWrittenOnAFullDisk) {
    std::filesystem::create_directories(path("orders/LocalOrders"));
    // The path exists through the link, so no header is written. Writes to /dev/full fail with
    // ENOSPC, which puts the failure on the row.
    std::filesystem::create_symlink("/dev/full", march_file("orders"));
    expect_os_error(save("{}", path("orders")), "Failed to write order row: ", ENOSPC);
}

// Caps the size of files this process writes, for one call.
class FileSizeCap {
  public:
    // Saves the limit and ignores SIGXFSZ, which by default kills a process that writes past
    // RLIMIT_FSIZE, so writes beyond the cap fail with EFBIG instead. Only the soft limit is
    // lowered.
    explicit FileSizeCap(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved_;
        capped.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

  private:
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

TEST_F(OrderLogFileTest, HeaderThatCannotBeWrittenLeavesNoFileBehind) {
    CommandOutcome outcome{};
    {
        // 40 bytes is less than the 91-byte header line, so the header cannot be written in full.
        const FileSizeCap cap(40);
        outcome = save("{}", path("orders"));
    }
    expect_os_error(outcome, "Failed to write header: ", EFBIG);
    // The header is put in place whole or not at all, so the next call starts the file.
    EXPECT_TRUE(std::filesystem::is_empty(path("orders/LocalOrders")));
    ASSERT_TRUE(save("{}", path("orders")).ok);
    EXPECT_EQ(read_file(march_file("orders")), std::string(kOrderLogHeader) + kEmptyRow);
}

TEST_F(OrderLogFileTest, RowCutShortStaysALineOfItsOwn) {
    CommandOutcome outcome{};
    {
        // The cap lets the header through plus ten bytes of the row, 0,"","","N, and then the row
        // write fails.
        const FileSizeCap cap(kOrderLogHeader.size() + 10);
        outcome = save("{}", path("orders"));
    }
    expect_os_error(outcome, "Failed to write order row: ", EFBIG);
    EXPECT_EQ(read_file(march_file("orders")),
              std::string(kOrderLogHeader) + kEmptyRow.substr(0, 10));

    // The next row starts on a line of its own, so the file still reads as CSV.
    ASSERT_TRUE(save(R"({"billNumber":2})", path("orders")).ok);
    // The save finds the file not ending in a newline and adds one before the row, so the cut row
    // stays a line of its own.
    EXPECT_EQ(read_file(march_file("orders")),
              std::string(kOrderLogHeader) + kEmptyRow.substr(0, 10) + "\n" +
                  "2,\"\",\"\",\"N/A\",0.00,0.00,0.00,\"CASH\",\"PENDING\",\"\"\n");
}

// Copies of the program creating the same month's file at the same moment.
TEST_F(OrderLogFileTest, ProcessesCreatingOneMonthLeaveExactlyOneHeader) {
    // Forty trials of four processes give the race many chances, and each trial uses its own
    // target so that every trial creates a fresh file.
    constexpr int kTrials = 40;
    constexpr int kProcesses = 4;
    for (int trial = 0; trial < kTrials; ++trial) {
        const std::string target = path("trial-" + std::to_string(trial));
        // A pipe holds the children until the parent closes its write end, which lets them all
        // start saving at nearly the same moment.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The child closes its own copy of the write end first; otherwise its read could
                // never see end of file.
                close(gate[1]);
                char byte;
                (void)read(gate[0], &byte, 1); // returns once the parent closes the gate
                const std::string order = R"({"billNumber":)" + std::to_string(i) + "}";
                // _exit ends the child without running the exit handlers and destructors copied
                // from the parent, and reports success through the status alone.
                _exit(save_order_locally(order, target, kMarch2026).ok ? 0 : 1);
            }
            children.push_back(child);
        }
        close(gate[0]);
        close(gate[1]);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "trial " << trial;
        }
        const std::string text = read_file(march_file(target));
        ASSERT_TRUE(text.starts_with(kOrderLogHeader)) << "trial " << trial << ":\n" << text;
        std::size_t headers = 0;
        // Searching again from one past each hit counts every occurrence, so a second header
        // anywhere is found.
        for (std::size_t at = text.find(kOrderLogHeader); at != std::string::npos;
             at = text.find(kOrderLogHeader, at + 1)) {
            ++headers;
        }
        EXPECT_EQ(headers, 1u) << "trial " << trial << ":\n" << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + kProcesses) << text;
        // No staged header file stays behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target + "/LocalOrders"),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

} // namespace
} // namespace plovani
