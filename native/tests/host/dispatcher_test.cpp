/*
 * Tests dispatch_command, the host's routing of named page commands to their handlers, without a
 * real window or dialog. Each call goes through dispatch(), which pairs a fresh recording
 * responder with fake file pickers backed by a DialogLog. Tests then read whether the name was
 * handled, what was resolved or rejected, and how often each picker ran. Tests that write files
 * use a TempFolder, so output lands in a private folder that is removed afterwards. Argument
 * errors form one parameterized suite with one case per bad payload, and each case expects exactly
 * one rejection with exact text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fake_responder.hpp"
#include "host/dispatcher.hpp"

namespace plovani {
namespace {

using testing_support::Answers;
using testing_support::recording_responder;

// Shared by the fake pickers and the test. It counts how often each picker ran and holds the
// answer each picker returns; nullopt acts as a cancelled dialog. It also keeps the last save
// request so its default name can be checked.
struct DialogLog {
    int folder_pickers = 0;
    int save_pickers = 0;
    std::optional<std::string> folder_answer;
    std::optional<std::string> save_answer;
    SaveFileRequest last_request;
};

// Both callables capture the same shared_ptr, so the counters they bump are the ones the test
// holds, even after this FileDialogs value is gone. The folder picker never reads its argument.
FileDialogs fake_dialogs(const std::shared_ptr<DialogLog>& log) {
    return FileDialogs{
        [log](std::string_view) {
            ++log->folder_pickers;
            return log->folder_answer;
        },
        [log](const SaveFileRequest& request) {
            ++log->save_pickers;
            log->last_request = request;
            return log->save_answer;
        },
    };
}

struct Outcome {
    bool handled;
    std::shared_ptr<Answers> answers;
    std::shared_ptr<DialogLog> dialogs;
};

// Runs one command and returns its handled flag together with both logs. A test can pass in its
// own DialogLog to script picker answers first and to count picker calls across several
// dispatches; otherwise each call gets a new one.
Outcome dispatch(std::string name, CommandPayload payload,
                 std::shared_ptr<DialogLog> dialogs = std::make_shared<DialogLog>()) {
    auto answers = std::make_shared<Answers>();
    const bool handled = dispatch_command(
        CommandCall{std::move(name), std::move(payload), recording_responder(answers)},
        fake_dialogs(dialogs));
    return {handled, answers, dialogs};
}

class TempFolder {
  public:
    TempFolder() {
        // The name joins the run's random seed with the current test's name, so different tests,
        // and runs with different seeds, get different folders.
        path_ = std::filesystem::temp_directory_path() /
                ("plovani-dispatch-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything an earlier interrupted run left under the same name, then recreates the
        // folder empty.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

TEST(DispatchCommand, UnknownNamesAreNotHandledAndNotAnswered) {
    // These are near misses of real command names: wrong case, a trailing space, one letter
    // changed, added or dropped, and a plugin-style name. Each must be refused, which shows that
    // matching is exact; an unhandled name gets no answer and opens no dialog.
    for (const std::string name :
         {"", "Select_directory", "select_directory ", "select_directorx", "save_csv_filex",
          "save_csv_fil", "save_order_locallY", "plugin:window|close", "SAVE_CSV_FILE"}) {
        const Outcome outcome = dispatch(name, nlohmann::json::object());
        EXPECT_FALSE(outcome.handled) << name;
        EXPECT_EQ(outcome.answers->count(), 0u) << name;
        EXPECT_EQ(outcome.dialogs->folder_pickers + outcome.dialogs->save_pickers, 0) << name;
    }
}

TEST(DispatchCommand, SelectDirectoryIgnoresItsArgumentsAndAnswersThePathOrNull) {
    auto dialogs = std::make_shared<DialogLog>();
    dialogs->folder_answer = "/home/staff/Kasse Ü";
    // The {x:1} object is ignored, and the picker's path is resolved unchanged, non-ASCII letters
    // included.
    const Outcome chosen = dispatch("select_directory", nlohmann::json{{"x", 1}}, dialogs);
    ASSERT_TRUE(chosen.handled);
    ASSERT_EQ(chosen.answers->resolved.size(), 1u);
    EXPECT_EQ(chosen.answers->resolved[0], "/home/staff/Kasse Ü");
    EXPECT_TRUE(chosen.answers->rejected.empty());

    dialogs->folder_answer = std::nullopt;
    const Outcome cancelled =
        dispatch("select_directory", std::vector<std::uint8_t>{1, 2}, dialogs);
    ASSERT_TRUE(cancelled.handled);
    ASSERT_EQ(cancelled.answers->resolved.size(), 1u);
    EXPECT_TRUE(cancelled.answers->resolved[0].is_null());
    // The count is two because the same DialogLog served both dispatches.
    EXPECT_EQ(dialogs->folder_pickers, 2);
}

TEST(DispatchCommand, SaveCsvFileWritesThroughTheSaveDialog) {
    TempFolder folder;
    auto dialogs = std::make_shared<DialogLog>();
    dialogs->save_answer = (folder.path() / "export.csv").string();
    const Outcome outcome = dispatch(
        "save_csv_file",
        nlohmann::json{{"content", "\"a\",\"b\"\r\n1"}, {"defaultName", "orders.csv"}}, dialogs);
    ASSERT_TRUE(outcome.handled);
    ASSERT_EQ(outcome.answers->resolved.size(), 1u);
    EXPECT_EQ(outcome.answers->resolved[0], true);
    EXPECT_EQ(dialogs->last_request.default_name, "orders.csv");
    // The file is read back in binary so the CRLF is compared byte for byte; the file must equal
    // the content argument exactly.
    std::ifstream in(folder.path() / "export.csv", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "\"a\",\"b\"\r\n1");

    // When the save picker is cancelled, the command still resolves, with false in place of true.
    dialogs->save_answer = std::nullopt;
    const Outcome cancelled = dispatch(
        "save_csv_file", nlohmann::json{{"content", "x"}, {"defaultName", "y.csv"}}, dialogs);
    ASSERT_EQ(cancelled.answers->resolved.size(), 1u);
    EXPECT_EQ(cancelled.answers->resolved[0], false);
}

TEST(DispatchCommand, SaveOrderLocallyAnswersTheLogPath) {
    TempFolder folder;
    const Outcome outcome =
        dispatch("save_order_locally",
                 nlohmann::json{{"orderJson", R"({"billNumber":57,"status":"COMPLETED"})"},
                                {"targetDir", folder.path().string()}});
    ASSERT_TRUE(outcome.handled);
    ASSERT_EQ(outcome.answers->resolved.size(), 1u)
        << ::testing::PrintToString(outcome.answers->rejected);
    const std::string path = outcome.answers->resolved[0].get<std::string>();
    // The log file goes into a LocalOrders subfolder of targetDir.
    EXPECT_EQ(std::filesystem::path(path).parent_path(), folder.path() / "LocalOrders");
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(DispatchCommand, SaveOrderLocallyRejectsWithTheCommandsErrorText) {
    TempFolder folder;
    const Outcome outcome =
        dispatch("save_order_locally",
                 nlohmann::json{{"orderJson", "{not json"}, {"targetDir", folder.path().string()}});
    ASSERT_TRUE(outcome.handled);
    ASSERT_EQ(outcome.answers->rejected.size(), 1u);
    EXPECT_TRUE(outcome.answers->rejected[0].starts_with("Failed to parse order JSON: "))
        << outcome.answers->rejected[0];
    // The order is parsed before LocalOrders is created, so a bad order leaves targetDir
    // untouched.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "LocalOrders"));
}

// One bad-arguments case: name also becomes the test's name, payload is sent to command, and error
// is the exact single rejection expected.
struct ArgumentCase {
    std::string name;
    std::string command;
    CommandPayload payload;
    std::string error;
};

// Lets gtest print a case by its name instead of trying to print the payload variant.
void PrintTo(const ArgumentCase& c, std::ostream* out) {
    *out << c.name;
}

class ArgumentErrors : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentErrors, RejectOnceWithTheReasonAndRunNoBody) {
    const ArgumentCase& c = GetParam();
    TempFolder folder;
    auto payload = c.payload;
    // A targetDir of "@" is replaced with this test's TempFolder path, which is only known at run
    // time.
    if (auto* json = std::get_if<nlohmann::json>(&payload);
        json && json->is_object() && json->contains("targetDir") && (*json)["targetDir"] == "@") {
        (*json)["targetDir"] = folder.path().string();
    }
    auto dialogs = std::make_shared<DialogLog>();
    // A save answer is scripted so that, if a bad call ever reached its body, it would open the
    // picker and write never.csv, and the last two checks would fail.
    dialogs->save_answer = (folder.path() / "never.csv").string();
    const Outcome outcome = dispatch(c.command, payload, dialogs);
    ASSERT_TRUE(outcome.handled);
    EXPECT_TRUE(outcome.answers->resolved.empty());
    ASSERT_EQ(outcome.answers->rejected.size(), 1u);
    EXPECT_EQ(outcome.answers->rejected[0], c.error);
    EXPECT_EQ(dialogs->save_pickers, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// A valid order string, used where only targetDir is wrong.
const std::string kOrder = R"({"id":"o1"})";

// Error text has the form: invalid args `key` for command `name`: reason. A payload that is not an
// object, such as an array, reports its first key as missing, while a bytes payload gets its own
// reason. When several keys are bad, only the first is named: CsvWithoutContent also has a numeric
// defaultName, yet it reports content. The last argument turns each case's name into its test
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentErrors,
    testing::Values(
        ArgumentCase{"CsvWithoutContent", "save_csv_file", nlohmann::json{{"defaultName", 3}},
                     "invalid args `content` for command `save_csv_file`: command save_csv_file "
                     "missing required key content"},
        ArgumentCase{"CsvNameNull", "save_csv_file",
                     nlohmann::json{{"content", ""}, {"defaultName", nullptr}},
                     "invalid args `defaultName` for command `save_csv_file`: invalid type: null, "
                     "expected a string"},
        ArgumentCase{"CsvArgumentsNotAnObject", "save_csv_file", nlohmann::json::array({"a", "b"}),
                     "invalid args `content` for command `save_csv_file`: command save_csv_file "
                     "missing required key content"},
        ArgumentCase{"CsvBytesPayload", "save_csv_file", std::vector<std::uint8_t>{1, 2, 3},
                     "invalid args `content` for command `save_csv_file`: command save_csv_file "
                     "expected a value for key content but the IPC call used a bytes payload"},
        ArgumentCase{
            "OrderAsObject", "save_order_locally",
            nlohmann::json{{"orderJson", {{"id", "o1"}}}, {"targetDir", "@"}},
            "invalid args `orderJson` for command `save_order_locally`: invalid type: map, "
            "expected a string"},
        ArgumentCase{"OrderAsArray", "save_order_locally",
                     nlohmann::json{{"orderJson", nlohmann::json::array()}, {"targetDir", "@"}},
                     "invalid args `orderJson` for command `save_order_locally`: invalid type: "
                     "sequence, expected a string"},
        ArgumentCase{"OrderAsTrue", "save_order_locally",
                     nlohmann::json{{"orderJson", true}, {"targetDir", "@"}},
                     "invalid args `orderJson` for command `save_order_locally`: invalid type: "
                     "boolean `true`, expected a string"},
        ArgumentCase{"OrderAsFalse", "save_order_locally",
                     nlohmann::json{{"orderJson", false}, {"targetDir", "@"}},
                     "invalid args `orderJson` for command `save_order_locally`: invalid type: "
                     "boolean `false`, expected a string"},
        ArgumentCase{"OrderAsInteger", "save_order_locally",
                     nlohmann::json{{"orderJson", -42}, {"targetDir", "@"}},
                     "invalid args `orderJson` for command `save_order_locally`: invalid type: "
                     "integer `-42`, expected a string"},
        ArgumentCase{"OrderAsFraction", "save_order_locally",
                     nlohmann::json{{"orderJson", 262.5}, {"targetDir", "@"}},
                     "invalid args `orderJson` for command `save_order_locally`: invalid type: "
                     "floating point `262.5`, expected a string"},
        ArgumentCase{"TargetDirNull", "save_order_locally",
                     nlohmann::json{{"orderJson", kOrder}, {"targetDir", nullptr}},
                     "invalid args `targetDir` for command `save_order_locally`: invalid type: "
                     "null, expected a string"},
        ArgumentCase{"TargetDirMissing", "save_order_locally",
                     nlohmann::json{{"orderJson", kOrder}},
                     "invalid args `targetDir` for command `save_order_locally`: command "
                     "save_order_locally missing required key targetDir"}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

// The call has an empty responder, and only the returned StringArgument is checked. An empty
// string counts as present and valid, and the extra key causes no error.
TEST(ReadStringArgument, EmptyStringsAreValidAndOtherKeysIgnored) {
    const CommandCall call{"save_csv_file", nlohmann::json{{"content", ""}, {"extra", {1, 2}}}, {}};
    const StringArgument content = read_string_argument(call, "save_csv_file", "content");
    EXPECT_TRUE(content.ok);
    EXPECT_EQ(content.text, "");
}

} // namespace
} // namespace plovani
