/*
 * Runs the bridge's two page scripts in a bare JavaScriptCore context and checks what they send
 * and how their calls settle. The fixture's transport records each message text in sent and
 * returns whatever promise answer gives. It evaluates the key-carrying init script before the
 * global script. The tests feed recorded messages back through deliver_ipc_message, swap answer to
 * drive invoke, or try to overwrite the bridge objects.
 */
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <memory>
#include <string>

#include "fake_responder.hpp"
#include "host/bridge.hpp"

namespace plovani {
namespace {

using testing_support::Answers;
using testing_support::recording_responder;

// The deleters release GObject references and g_free'd strings when the smart pointers go out of
// scope.
struct GObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gchar* text) const noexcept { g_free(text); }
};

// The bridge's page scripts in a bare JavaScript context, with a message channel that
// keeps what the page sends and answers as the script under test says.
class BridgePageScripts : public testing::Test {
  protected:
    void SetUp() override {
        key_ = make_call_key();
        context_.reset(jsc_context_new());
        // window, sent, answer and transport must exist before the init script runs, because it
        // reads transport.send by name when it is evaluated.
        run(R"JS(
          globalThis.window = globalThis;
          var sent = [];
          var answer = () => Promise.resolve(null);
          var transport = { send: (text) => { sent.push(text); return answer(); } };
        )JS");
        run(bridge_init_script(key_, "transport.send"));
        run(global_bridge_script());
    }

    std::string run(const std::string& code) {
        // A thrown exception fails the test with its message and is cleared so the next run starts
        // clean. Otherwise the result is the value's string form, or empty if it has none.
        GObjectPtr<JSCValue> value(jsc_context_evaluate(context_.get(), code.c_str(), -1));
        if (JSCException* thrown = jsc_context_get_exception(context_.get())) {
            ADD_FAILURE() << jsc_exception_get_message(thrown) << "\nin: " << code;
            jsc_context_clear_exception(context_.get());
            return {};
        }
        const std::unique_ptr<gchar, GFree> text(jsc_value_to_string(value.get()));
        return text ? text.get() : "";
    }

    std::string key_;
    GObjectPtr<JSCContext> context_;
};

// A function-local static lets keep_call, a plain function, store what it is handed. The test
// clears it before each case.
std::vector<CommandCall>& received() {
    static std::vector<CommandCall> calls;
    return calls;
}

// Resolves each call at once so the responder records exactly one answer, then keeps the call for
// the payload checks.
bool keep_call(CommandCall call) {
    call.responder.resolve(nullptr);
    received().push_back(std::move(call));
    return true;
}

TEST_F(BridgePageScripts, EveryTextArgumentReachesTheHostAsValidText) {
    // Page strings may hold halves of a surrogate pair (a text cut inside an emoji);
    // each half arrives as U+FFFD instead of making the call unreadable.
    const std::pair<const char*, std::string> cases[] = {
        {R"JS('plain ₹ 250')JS", "plain ₹ 250"},
        {R"JS('pair \uD83D\uDE00 kept')JS", "pair \xF0\x9F\x98\x80 kept"},
        {R"JS('cut \uD83D')JS", "cut \xEF\xBF\xBD"},
        {R"JS('\uDE00 trail')JS", "\xEF\xBF\xBD trail"},
        {R"JS('a\uDE00\uD83D.')JS", "a\xEF\xBF\xBD\xEF\xBF\xBD."},
    };
    for (const auto& [literal, text] : cases) {
        received().clear();
        // sent is reset for each case so that sent[0] holds this case's message.
        run("sent = []; __PLOVANI__.core.invoke('save_csv_file', { content: " +
            std::string(literal) + ", defaultName: 'x.csv' })");
        ASSERT_EQ(run("sent.length"), "1") << literal;
        const std::string message = run("sent[0]");
        auto answers = std::make_shared<Answers>();
        testing::internal::CaptureStderr();
        deliver_ipc_message(message, key_, keep_call, recording_responder(answers));
        const std::string errors = testing::internal::GetCapturedStderr();
        // Empty stderr means deliver_ipc_message accepted the message without logging a complaint.
        EXPECT_EQ(errors, "") << literal;
        EXPECT_EQ(answers->count(), 1u) << literal;
        ASSERT_EQ(received().size(), 1u) << literal;
        const auto& args = std::get<nlohmann::json>(received()[0].payload);
        EXPECT_EQ(args.at("content"), text) << literal;
        EXPECT_EQ(args.at("defaultName"), "x.csv");
    }
}

TEST_F(BridgePageScripts, InvokeSettlesWithTheHostsValueOrItsErrorText) {
    run(R"JS(
      var settled = [];
      const note = (kind) => (value) => settled.push(kind + ':' + JSON.stringify(value));
      answer = () => Promise.resolve('/srv/orders');
      __PLOVANI__.core.invoke('select_directory').then(note('resolved'), note('rejected'));
      answer = () => Promise.reject(new Error('Command plugin:window|close not allowed by ACL'));
      __PLOVANI__.core.invoke('plugin:window|close').then(note('resolved'), note('rejected'));
    )JS");
    EXPECT_EQ(run("settled.join('\\n')"), "resolved:\"/srv/orders\"\n"
                                          "rejected:\"Command plugin:window|close not allowed by "
                                          "ACL\"");
    const nlohmann::json first = nlohmann::json::parse(run("sent[0]"));
    EXPECT_EQ(first.at("key"), key_);
    EXPECT_EQ(first.at("cmd"), "select_directory");
    // An invoke without arguments sends an empty JSON object as its payload.
    EXPECT_EQ(first.at("payload"), (nlohmann::json{{"json", nlohmann::json::object()}}));
}

TEST_F(BridgePageScripts, BridgeObjectsCannotBeReplacedByThePage) {
    // Each overwrite is wrapped in try so that a throwing assignment does not stop the rest; the
    // checks then show that none took effect.
    run(R"JS(
      try { window.__PLOVANI__ = { core: { invoke: () => 'hijacked' } }; } catch (e) {}
      try { window.__PLOVANI__.core.invoke = () => 'hijacked'; } catch (e) {}
      try { window.__PLOVANI_INTERNALS__.key = 'other'; } catch (e) {}
    )JS");
    EXPECT_EQ(run("typeof __PLOVANI__.core.invoke('select_directory').then"), "function");
    EXPECT_EQ(run("__PLOVANI_INTERNALS__.key"), key_);
}

} // namespace
} // namespace plovani
