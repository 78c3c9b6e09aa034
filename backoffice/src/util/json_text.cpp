#include "util/json_text.hpp"

#include <charconv>
#include <cmath>

namespace plovani::json_text {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Utf8Run {
    size_t length; // bytes taken
    bool valid;    // a whole character; else an ill-formed run, written as one U+FFFD
};

// The character at the start of text, or the longest start of one found there (at least its
// first byte), so a cut or broken sequence becomes one replacement character.
Utf8Run utf8_run(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return {1, true};
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // No overlong forms, no UTF-16 surrogates.
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {1, false};
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= text.size())
            return {i, false};
        const auto byte = static_cast<unsigned char>(text[i]);
        if (i == 1 ? (byte < low || byte > high) : (byte & 0xC0) != 0x80)
            return {i, false};
    }
    return {length, true};
}
} // namespace

void append_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t at = 0;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const auto run = utf8_run(text.substr(at));
            if (run.valid)
                out.append(text.substr(at, run.length));
            else
                out.append(kReplacement);
            at += run.length;
            continue;
        }
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        ++at;
    }
    out.push_back('"');
}

void append_number(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    char buffer[32];
    // The shortest form that reads back as the same number.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void append_integer(std::string& out, int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void append_optional_string(std::string& out, const std::optional<std::string_view>& text) {
    if (text)
        append_string(out, *text);
    else
        out.append("null");
}

void append_optional_number(std::string& out, const std::optional<double>& value) {
    if (value)
        append_number(out, *value);
    else
        out.append("null");
}

} // namespace plovani::json_text
