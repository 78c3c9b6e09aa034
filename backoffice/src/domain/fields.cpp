/*
 * Reads and checks the members of a request's JSON object. parse_object_body scans the raw text's
 * nesting before parsing, and then insists on an object. Each typed reader finds its member
 * through one helper that treats absent and null alike, and refuses a wrong type or an
 * out-of-bounds value with a 400 that names the member. Each require_ form wraps its optional_
 * form and turns nothing into an "is required" refusal, so each type and bound check is written
 * once. Text members pass through check_text, which bounds code points rather than bytes. Numbers
 * sent as text pass through parse_plain_decimal's character filter before strtod reads them.
 */
#include "domain/fields.hpp"

#include "domain/refusal.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace plovani::domain {

// One pass counts open brackets outside string literals. Quotes switch string tracking on and off,
// and a backslash skips the byte after it so that an escaped quote does not end the string. With
// kMaxNesting at 32, the 33rd open bracket in a row raises the refusal before the parser builds
// anything.
void check_nesting(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting)
                throw bad_request("The request body nests deeper than " +
                                  std::to_string(kMaxNesting) + " levels");
        } else if ((c == ']' || c == '}') && depth > 0) {
            // An unmatched closer is left to the parser, which refuses it.
            --depth;
        }
    }
}

json parse_object_body(std::string_view text) {
    check_nesting(text);
    // The third argument, false, makes a malformed text come back as a discarded value, tested
    // next, instead of making the library throw its own parse error.
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded())
        throw bad_request("The request body is not valid JSON");
    if (!body.is_object())
        throw bad_request("The request body must be a JSON object");
    return body;
}

namespace {
// Null is read the same as absent, so every optional reader accepts null as "not given".
const json* member(const json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return nullptr;
    return &*it;
}
ApiError missing(const char* key) {
    return bad_request(std::string(key) + " is required");
}
ApiError wrong(const char* key, const char* what) {
    return bad_request(std::string(key) + " must be " + what);
}
} // namespace

// Example: "Café" is five bytes, since é is C3 A9. A9 is a continuation byte, so the count is 4.
size_t characters(std::string_view text) {
    size_t chars = 0;
    // Continuation bytes of UTF-8 (the parser has checked the encoding) are no character.
    for (const char c : text)
        chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return chars;
}

void check_length(std::string_view text, const char* key, size_t max_chars) {
    if (characters(text) > max_chars) {
        throw bad_request(std::string(key) + " must be at most " + std::to_string(max_chars) +
                          " characters");
    }
}

// The scan is byte by byte. Continuation bytes (80 to BF) and lead bytes other than C2 never match
// the control test, so ordinary multi-byte letters pass. The control test is checked before the
// length, so a text with a control character gets that refusal first.
void check_text(std::string_view text, const char* key, TextRule rule) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool line_break = c == '\n' || c == '\r' || c == '\t';
        // C0 controls, DEL, and C1 controls (U+0080 to U+009F, encoded C2 80 to C2 9F).
        const bool control =
            c < 0x20 || c == 0x7F ||
            (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        // Example: a newline passes under kAddressText, which is multiline, but is refused under
        // kShortText. Other controls are refused under both.
        if (control && !(line_break && rule.multiline))
            throw bad_request(std::string(key) + " must not contain control characters");
    }
    check_length(text, key, rule.max_chars);
}

std::optional<std::string> optional_text(const json& body, const char* key, TextRule rule) {
    const json* v = member(body, key);
    if (!v)
        return std::nullopt;
    // A present member of another type, such as the number 5, is refused rather than converted to
    // text.
    if (!v->is_string())
        throw wrong(key, "a text");
    std::string text = v->get<std::string>();
    check_text(text, key, rule);
    return text;
}

// Absent and null both come back from optional_text as nothing, so both give "key is required".
std::string require_text(const json& body, const char* key, TextRule rule) {
    auto v = optional_text(body, key, rule);
    if (!v)
        throw missing(key);
    return *v;
}

std::optional<double> optional_number(const json& body, const char* key) {
    const json* v = member(body, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        throw wrong(key, "a number");
    const double d = v->get<double>();
    if (!std::isfinite(d))
        throw wrong(key, "a finite number");
    return d;
}

double require_number(const json& body, const char* key) {
    auto v = optional_number(body, key);
    if (!v)
        throw missing(key);
    return *v;
}

// The parser stores a non-negative integer literal as unsigned, a negative one as signed, and
// anything with a point or an exponent as a float. is_number_integer is also true for unsigned
// values, so the unsigned test has to come first.
std::optional<int64_t> optional_integer(const json& body, const char* key) {
    const json* v = member(body, key);
    if (!v)
        return std::nullopt;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    if (v->is_number_unsigned()) {
        const uint64_t u = v->get<uint64_t>();
        // Example: 18446744073709551615 fits uint64_t but not int64_t, so it reads as INT64_MAX
        // instead of wrapping to a negative.
        return u > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(u);
    }
    if (v->is_number_integer())
        return v->get<int64_t>();
    if (!v->is_number_float())
        throw wrong(key, "a whole number");
    // The parser gives a double for a whole number past 64 bits, and for one written with an
    // exponent or a point (1e16, 3.0). 2^63 is exact as a double; past it, or below -2^63, the
    // number lies beyond the range.
    const double d = v->get<double>();
    // A fractional value such as 2.5 is refused here rather than truncated to 2.
    if (!std::isfinite(d) || d != std::floor(d))
        throw wrong(key, "a whole number");
    // 2^63 itself is one past INT64_MAX, so the >= test clamps it. -2^63 is exactly INT64_MIN and
    // falls through to the cast.
    if (d >= 0x1p63)
        return kMax;
    if (d < -0x1p63)
        return kMin;
    // Here d is whole and within [-2^63, 2^63), so the conversion is exact.
    return static_cast<int64_t>(d);
}

int64_t require_integer(const json& body, const char* key) {
    auto v = optional_integer(body, key);
    if (!v)
        throw missing(key);
    return *v;
}

std::optional<bool> optional_bool(const json& body, const char* key) {
    const json* v = member(body, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        throw wrong(key, "true or false");
    return v->get<bool>();
}

std::optional<double> optional_number_or_text(const json& body, const char* key) {
    const json* v = member(body, key);
    if (!v)
        return std::nullopt;
    // A numeric member goes back through optional_number, which applies its finiteness check.
    if (v->is_number())
        return optional_number(body, key);
    if (!v->is_string())
        throw wrong(key, "a number");
    // The text is trimmed first, so " 12.5 " reads as 12.5, and a text of only blanks reads as
    // nothing, the same as absent.
    const std::string text = trim(v->get<std::string>());
    if (text.empty())
        return std::nullopt;
    auto d = parse_plain_decimal(text);
    if (!d)
        throw wrong(key, "a plain decimal number");
    return d;
}

std::optional<double> optional_price(const json& body, const char* key) {
    auto price = optional_number_or_text(body, key);
    // Both bounds are checked after the text is converted, so they hold for either form.
    // 9999999.99 passes and "10000000" is refused.
    if (price && *price < 0)
        throw wrong(key, "0 or more");
    if (price && *price >= 10'000'000)
        throw wrong(key, "below 10,000,000");
    return price;
}

// The character filter keeps strtod from taking forms it would otherwise accept, such as "1e5",
// "0x10", "inf" or leading blanks. A lone "-" has no digit and is refused, while ".5" and "5."
// read as 0.5 and 5.
std::optional<double> parse_plain_decimal(std::string_view text) {
    // Digits, at most one point among them, an optional leading minus; at most 40 characters,
    // which is more than any price or rate needs.
    size_t i = 0, digits = 0, points = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.' && points == 0)
            ++points;
        else
            return std::nullopt;
    }
    // The length is tested after the character loop, so a 41-digit text of valid characters is
    // still refused.
    if (digits == 0 || text.size() > 40)
        return std::nullopt;
    // The service keeps the C locale, so strtod's point is ".".
    const std::string copy(text);
    char* end = nullptr;
    const double d = std::strtod(copy.c_str(), &end);
    // end has to reach the copy's last byte, so a value strtod reads only in part is refused.
    if (end != copy.c_str() + copy.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::string trim(std::string_view text) {
    // The cast to unsigned char keeps bytes above 0x7F from reaching isspace as negative values.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string to_lower(std::string_view text) {
    std::string out(text);
    // tolower works byte by byte, so under the C locale only ASCII letters change. Multi-byte
    // UTF-8 letters pass through as they are, and the same holds for to_upper.
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string to_upper(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace plovani::domain
