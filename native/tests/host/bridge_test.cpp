/*
 * Tests deliver_ipc_message, make_call_key and the two bridge script builders. A message is JSON
 * text with key, cmd and payload. A message with a bad key, or one that is not JSON, is dropped
 * with a single stderr line. plugin: names other than the channel fetch are rejected by the ACL
 * before the handler. Other calls go to recording_handler, and a false return becomes "not found".
 * The responder records into Answers, so each test can count the resolves and rejects.
 */
#include <gtest/gtest.h>

#include <set>

#include "fake_responder.hpp"
#include "host/bridge.hpp"

namespace plovani {
namespace {

using testing_support::Answers;
using testing_support::recording_responder;

// Same length as a real key; any other 64-character text counts as wrong.
const std::string kKey(64, 'a');

// A function-local static so the plain-function handler can record calls; the fixture clears it
// before each test.
std::vector<CommandCall>& handled_calls() {
    static std::vector<CommandCall> calls;
    return calls;
}

// Answers "echo" itself and knows nothing else, like the real dispatcher would.
bool recording_handler(CommandCall call) {
    const bool known = call.name == "echo";
    if (known) {
        call.responder.resolve(std::get<nlohmann::json>(call.payload));
    }
    handled_calls().push_back(std::move(call));
    return known;
}

std::shared_ptr<Answers> deliver(const nlohmann::json& message) {
    auto answers = std::make_shared<Answers>();
    deliver_ipc_message(message.dump(), kKey, recording_handler, recording_responder(answers));
    return answers;
}

nlohmann::json call_message(std::string key, std::string cmd,
                            nlohmann::json payload = {{"json", nlohmann::json::object()}}) {
    return {{"key", std::move(key)}, {"cmd", std::move(cmd)}, {"payload", std::move(payload)}};
}

class Bridge : public testing::Test {
  protected:
    void SetUp() override { handled_calls().clear(); }
};

// A wrong key, an empty key, no key, or text that is not JSON gets no answer, never reaches the
// handler, and logs exactly one line that shows neither key.
TEST_F(Bridge, WrongOrMissingKeyIsDroppedWithOneLineNamingNoKey) {
    const std::string wrong(64, 'b');
    for (const std::string& message :
         {call_message(wrong, "echo").dump(), call_message("", "echo").dump(),
          nlohmann::json{{"cmd", "echo"}}.dump(), std::string("not json at all")}) {
        auto answers = std::make_shared<Answers>();
        testing::internal::CaptureStderr();
        deliver_ipc_message(message, kKey, recording_handler, recording_responder(answers));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answers->count(), 0u) << message;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_EQ(errors.find(kKey), std::string::npos);
        EXPECT_EQ(errors.find(wrong), std::string::npos);
    }
    EXPECT_TRUE(handled_calls().empty());
}

// plugin: names are refused before the handler, even the bare "plugin:".
TEST_F(Bridge, FrameworkCommandsAreRefusedByTheEmptyCapabilitySet) {
    for (const std::string name : {"plugin:window|close", "plugin:webview|set_size",
                                   "plugin:event|emit", "plugin:path|resolve", "plugin:"}) {
        const auto answers = deliver(call_message(kKey, name));
        ASSERT_EQ(answers->rejected.size(), 1u) << name;
        EXPECT_EQ(answers->rejected[0], "Command " + name + " not allowed by ACL");
        EXPECT_TRUE(answers->resolved.empty());
    }
    EXPECT_TRUE(handled_calls().empty());
}

// The fetch command reaches the handler, which does not know it and returns false. The "not found"
// answer therefore shows that the permission check let it through.
TEST_F(Bridge, ChannelFetchPassesThePermissionCheck) {
    const auto answers = deliver(call_message(kKey, std::string(kChannelFetchCommand)));
    ASSERT_EQ(handled_calls().size(), 1u);
    EXPECT_EQ(handled_calls()[0].name, kChannelFetchCommand);
    ASSERT_EQ(answers->rejected.size(), 1u);
    EXPECT_EQ(answers->rejected[0], "Command plugin:__PLOVANI_CHANNEL__|fetch not found");
}

// Names must match exactly; case, a trailing space and a suffix all miss.
TEST_F(Bridge, UnknownNamesAreRejectedAsNotFound) {
    for (const std::string name : {"", "Echo", "echo ", "select_directory_"}) {
        const auto answers = deliver(call_message(kKey, name));
        ASSERT_EQ(answers->rejected.size(), 1u) << name;
        EXPECT_EQ(answers->rejected[0], "Command " + name + " not found");
        EXPECT_TRUE(answers->resolved.empty());
    }
}

TEST_F(Bridge, ProgramCommandsReachTheHandlerWithTheirPayload) {
    const auto answers = deliver(call_message(kKey, "echo", {{"json", {{"content", "x"}}}}));
    ASSERT_EQ(answers->resolved.size(), 1u);
    EXPECT_EQ(answers->resolved[0], (nlohmann::json{{"content", "x"}}));
    EXPECT_TRUE(answers->rejected.empty());

    // A bytes payload arrives as a byte vector, and 255 is the largest value that fits.
    deliver(call_message(kKey, "other", {{"bytes", {0, 7, 255}}}));
    ASSERT_EQ(handled_calls().size(), 2u);
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(handled_calls()[1].payload),
              (std::vector<std::uint8_t>{0, 7, 255}));
}

// With the right key, a missing or non-string cmd, a missing payload, or a byte out of range such
// as 256 gets one "malformed command call" rejection, and the handler never sees the call.
TEST_F(Bridge, MalformedCallsWithTheRightKeyAreAnsweredOnce) {
    for (const nlohmann::json& message :
         {nlohmann::json{{"key", kKey}, {"payload", {{"json", {}}}}},
          nlohmann::json{{"key", kKey}, {"cmd", 5}, {"payload", {{"json", {}}}}},
          nlohmann::json{{"key", kKey}, {"cmd", "echo"}},
          call_message(kKey, "echo", {{"bytes", {1, 256}}})}) {
        const auto answers = deliver(message);
        ASSERT_EQ(answers->rejected.size(), 1u) << message;
        EXPECT_EQ(answers->rejected[0], "malformed command call");
    }
    EXPECT_TRUE(handled_calls().empty());
}

TEST(CallKey, IsFreshHexEveryTime) {
    std::set<std::string> keys;
    // Sixteen calls must give sixteen distinct keys of 64 lowercase hex characters.
    for (int i = 0; i < 16; ++i) {
        const std::string key = make_call_key();
        EXPECT_EQ(key.size(), 64u);
        EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 16u);
}

// The key appears, quoted, only in the init script. The global script names __PLOVANI__ but never
// __PLOVANI_IPC__.
TEST(BridgeScripts, OnlyTheInitScriptCarriesTheKey) {
    const std::string key = make_call_key();
    const std::string init = bridge_init_script(key, "transport.send");
    EXPECT_NE(init.find("\"" + key + "\""), std::string::npos);
    EXPECT_NE(init.find("__PLOVANI_INTERNALS__"), std::string::npos);
    EXPECT_NE(init.find("const send = transport.send;"), std::string::npos);
    const std::string global = global_bridge_script();
    EXPECT_EQ(global.find(key), std::string::npos);
    EXPECT_NE(global.find("'__PLOVANI__'"), std::string::npos);
    EXPECT_EQ(global.find("__PLOVANI_IPC__"), std::string::npos);
}

} // namespace
} // namespace plovani
