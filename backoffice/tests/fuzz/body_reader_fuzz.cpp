// libFuzzer target: the request-body reader and its typed member readers. Whatever the bytes,
// each read either refuses with a message or answers a value within its rule.
#include "domain/fields.hpp"
#include "domain/refusal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

using namespace plovani::domain;

namespace {

void check(bool holds) {
    if (!holds)
        __builtin_trap();
}

template <class Read> void refuse_or_answer(Read read) {
    try {
        read();
    } catch (const ApiError& e) {
        check(e.status == 400 && !e.message.empty());
    }
}

size_t code_points(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The levels of arrays and objects, as the raw text's brackets count them.
int depth_of(const json& value) {
    int deepest = 0;
    if (value.is_structured()) {
        for (const auto& inner : value)
            deepest = std::max(deepest, depth_of(inner));
        ++deepest;
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto d = parse_plain_decimal(text))
        check(std::isfinite(*d));
    // The scan of the raw text agrees with the parser on every text the parser takes.
    bool too_deep = false;
    try {
        check_nesting(text);
    } catch (const ApiError& e) {
        check(e.status == 400);
        too_deep = true;
    }
    if (const json parsed = json::parse(text, nullptr, false); !parsed.is_discarded()) {
        const bool deep = depth_of(parsed) > kMaxNesting;
        // The parser ends the text at a NUL byte, where the scan reads on and may refuse more.
        check(text.find('\0') == std::string_view::npos ? too_deep == deep : too_deep || !deep);
    }
    json body;
    try {
        body = parse_object_body(text);
    } catch (const ApiError& e) {
        check(e.status == 400);
        return 0;
    }
    check(body.is_object());
    for (const auto& item : body.items()) {
        const char* k = item.key().c_str();
        const json& value = item.value();
        for (TextRule rule : {kShortText, kImageText, kAddressText}) {
            refuse_or_answer([&] {
                if (auto t = optional_text(body, k, rule))
                    check(code_points(*t) <= rule.max_chars);
            });
        }
        refuse_or_answer([&] {
            if (auto d = optional_number(body, k))
                check(std::isfinite(*d));
        });
        refuse_or_answer([&] {
            if (auto d = optional_number_or_text(body, k))
                check(std::isfinite(*d));
        });
        refuse_or_answer([&] { optional_integer(body, k); });
        refuse_or_answer([&] { optional_bool(body, k); });
        if (value.is_object()) {
            for (const auto& inner : value.items()) {
                const std::string name = inner.key();
                refuse_or_answer([&] { optional_number_or_text(value, name.c_str()); });
            }
        }
    }
    return 0;
}
