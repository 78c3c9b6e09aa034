#pragma once
// JSON values written straight into a text, for answers too large to build as a document
// first. Texts are quoted and escaped, bytes that are not UTF-8 become U+FFFD (as the
// document answers do), and a number that is not finite is written as null.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plovani::json_text {

void append_string(std::string& out, std::string_view text);
void append_number(std::string& out, double value);
void append_integer(std::string& out, int64_t value);
void append_optional_string(std::string& out, const std::optional<std::string_view>& text);
void append_optional_number(std::string& out, const std::optional<double>& value);

} // namespace plovani::json_text
