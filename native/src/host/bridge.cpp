/*
 * Builds the page-side scripts of the command bridge and checks each message the page sends back.
 * bridge_init_script bakes the per-run key and the platform's send function into a frozen internal
 * object, and global_bridge_script exposes that object's post as core.invoke. The page posts JSON
 * text holding key, cmd and payload, and deliver_ipc_message checks the key, decodes the payload,
 * refuses "plugin:" names and hands the rest to the handler.
 */
#include "host/bridge.hpp"

#include <array>
#include <cstdint>
#include <iostream>

#include "host/system_random.hpp"

namespace plovani {
namespace {

// Compares without leaking through timing how much of the key matched.
bool same_key(std::string_view a, std::string_view b) {
    // Only a length mismatch returns early; past it, the loop visits every byte wherever the first
    // difference is.
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Any differing bit survives the OR, so one mismatch anywhere, such as 'a' against 'c'
        // giving 0x02, leaves the result nonzero.
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

// The payload as the page's script sends it: {"json": value} or {"bytes": [0..255, ...]}.
bool read_payload(const nlohmann::json& payload, CommandPayload& out) {
    if (!payload.is_object()) {
        return false;
    }
    if (const auto json = payload.find("json"); json != payload.end()) {
        out = *json;
        return true;
    }
    const auto bytes = payload.find("bytes");
    if (bytes == payload.end() || !bytes->is_array()) {
        return false;
    }
    std::vector<std::uint8_t> data;
    data.reserve(bytes->size());
    for (const auto& byte : *bytes) {
        // A negative number, a fraction or 256 fails the whole payload, and out is then left
        // untouched.
        if (!byte.is_number_unsigned() || byte.get<unsigned>() > 255) {
            return false;
        }
        data.push_back(static_cast<std::uint8_t>(byte.get<unsigned>()));
    }
    out = std::move(data);
    return true;
}

} // namespace

std::string make_call_key() {
    // 32 bytes give 64 characters, high nibble first: 0xA7 becomes "a7".
    std::array<std::uint8_t, 32> bytes{};
    fill_with_system_random(bytes);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string key;
    key.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        key.push_back(kDigits[byte >> 4]);
        key.push_back(kDigits[byte & 0x0F]);
    }
    return key;
}

// The key lands between double quotes unescaped, so it must hold no quote or backslash, which
// make_call_key's hex digits never do.
std::string bridge_init_script(std::string_view call_key, std::string_view send_expression) {
    // The host rejects with the error text alone; the page sees that text as the
    // rejection value, not an Error object.
    return R"JS((() => {
  const key = ")JS" +
           std::string(call_key) + R"JS(";
  const send = )JS" +
           std::string(send_expression) + R"JS(;
  const payloadOf = (args) => {
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const view = args instanceof ArrayBuffer
        ? new Uint8Array(args) : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      return { bytes: Array.from(view) };
    }
    return { json: args === undefined ? {} : args };
  };
  // Half a surrogate pair would make the whole message unreadable to the host, and the
  // call would go unanswered; it travels as U+FFFD instead.
  const wellFormed = (_, value) => (typeof value === 'string' ? value.toWellFormed() : value);
  const post = (cmd, args) =>
    send(JSON.stringify({ key, cmd, payload: payloadOf(args) }, wellFormed))
      .catch((error) => { throw (error instanceof Error ? error.message : error); });
  const ipc = (message) => {
    const { cmd, callback, error, ...args } = message;
    post(cmd, args).then(
      (value) => { const f = window[callback]; if (typeof f === 'function') f(value); },
      (reason) => { const f = window[error]; if (typeof f === 'function') f(reason); });
  };
  Object.defineProperty(window, ')JS" +
           std::string(kInternalsObjectName) + R"JS(', {
    value: Object.freeze({ key, post, ipc }), enumerable: false, writable: false, configurable: false,
  });
})();
)JS";
}

// Reads the internals object when it runs, so it must be injected after bridge_init_script's
// output; invoke passes {} when no arguments are given.
std::string global_bridge_script() {
    return R"JS((() => {
  const internals = window.)JS" +
           std::string(kInternalsObjectName) + R"JS(;
  const invoke = (cmd, args = {}) => internals.post(cmd, args);
  Object.defineProperty(window, ')JS" +
           std::string(kGlobalObjectName) + R"JS(', {
    value: Object.freeze({ core: Object.freeze({ invoke }) }),
    enumerable: false, writable: false, configurable: false,
  });
})();
)JS";
}

void deliver_ipc_message(std::string_view message, std::string_view call_key,
                         CommandHandler handler, Responder responder) {
    // With exceptions off, text that is not JSON becomes a discarded value, which is no object and
    // so fails the key check.
    const nlohmann::json parsed = nlohmann::json::parse(message, nullptr, false);
    const bool has_key = parsed.is_object() && parsed.contains("key") && parsed["key"].is_string();
    if (!has_key || !same_key(parsed["key"].get_ref<const std::string&>(), call_key)) {
        std::cerr << "plovani: dropped a command call whose call key does not match this run's\n";
        // No reject is sent, so the page's promise for this call never settles.
        return;
    }
    CommandCall call;
    const auto cmd = parsed.find("cmd");
    const auto payload = parsed.find("payload");
    // Past the key check, a missing cmd or payload, or a payload read_payload refuses, is rejected
    // instead of dropped.
    if (cmd == parsed.end() || !cmd->is_string() || payload == parsed.end() ||
        !read_payload(*payload, call.payload)) {
        responder.reject("malformed command call");
        return;
    }
    call.name = cmd->get<std::string>();
    if (call.name.starts_with("plugin:") && call.name != kChannelFetchCommand) {
        responder.reject("Command " + call.name + " not allowed by ACL");
        return;
    }
    const std::string name = call.name;
    call.responder = responder;
    // False means the handler did not answer, so this is the call's one answer, such as "Command
    // foo not found".
    if (!handler(std::move(call))) {
        responder.reject("Command " + name + " not found");
    }
}

} // namespace plovani
