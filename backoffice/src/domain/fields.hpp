#pragma once
// Typed reads of the members of a request's JSON object, by the service's bounds; each
// refusal is a 400 that names the member at fault.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace plovani::domain {

using nlohmann::json;

// The most levels of arrays and objects a body may nest: readers, copies and writers of a body
// recurse, and no call needs more than a few.
inline constexpr int kMaxNesting = 32;

// The text as a JSON object; anything else is a 400. Its nesting is checked first.
json parse_object_body(std::string_view text);
// The refusal when text nests arrays and objects deeper than kMaxNesting, found by a scan of the
// raw text before anything is built from it.
void check_nesting(std::string_view text);

// What a text member may hold: at most max_chars characters, no control characters, and line
// breaks and tabs only where multiline.
struct TextRule {
    size_t max_chars;
    bool multiline = false;
};
inline constexpr TextRule kShortText{200}; // names, numbers, codes, ids: the default
inline constexpr TextRule kNameText{120};  // people and restaurants
inline constexpr TextRule kEmailText{254};
inline constexpr TextRule kPasswordText{256};
inline constexpr TextRule kPhoneText{32};
inline constexpr TextRule kTaxNumberText{32};
inline constexpr TextRule kLoginNameText{64};
inline constexpr TextRule kImageText{2048}; // an emoji, or the address of a picture
inline constexpr TextRule kAddressText{300, true};
inline constexpr TextRule kDescriptionText{1000, true};

std::string require_text(const json& body, const char* key, TextRule rule = kShortText);
// Absent and null read as nothing.
std::optional<std::string> optional_text(const json& body, const char* key,
                                         TextRule rule = kShortText);
// The refusal when text breaks the rule (named after key); nothing when it keeps it.
void check_text(std::string_view text, const char* key, TextRule rule);
// The refusal when text holds more than max_chars characters.
void check_length(std::string_view text, const char* key, size_t max_chars);
// The characters (code points) of valid UTF-8 text.
size_t characters(std::string_view text);
double require_number(const json& body, const char* key);
std::optional<double> optional_number(const json& body, const char* key);
// A whole number; one past the range of int64_t reads as its nearest end, so that every bound
// checked on it afterwards answers truly.
int64_t require_integer(const json& body, const char* key);
std::optional<int64_t> optional_integer(const json& body, const char* key);
std::optional<bool> optional_bool(const json& body, const char* key);
// A number, or a text holding only a plain decimal number such as "12" or "-0.5" ("" reads as
// nothing; no hex, exponent, "inf" or "nan").
std::optional<double> optional_number_or_text(const json& body, const char* key);
// A price as a number or plain decimal text, from 0 to below 10,000,000 ("" reads as nothing).
std::optional<double> optional_price(const json& body, const char* key);
// The value of a plain decimal text; nothing for anything else.
std::optional<double> parse_plain_decimal(std::string_view text);

std::string trim(std::string_view text);
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

} // namespace plovani::domain
