#pragma once
// Typed reads of request bodies and queries; each refusal names the member at fault.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace plovani::http {

using nlohmann::json;

// The body as a JSON object; anything else is a 400.
json parse_object_body(const httplib::Request& req);

std::string require_text(const json& body, const char* key);
// Absent and null read as nothing.
std::optional<std::string> optional_text(const json& body, const char* key);
double require_number(const json& body, const char* key);
std::optional<double> optional_number(const json& body, const char* key);
int64_t require_integer(const json& body, const char* key);
std::optional<int64_t> optional_integer(const json& body, const char* key);
std::optional<bool> optional_bool(const json& body, const char* key);
// A number, or a text holding only a number ("" reads as nothing).
std::optional<double> optional_number_or_text(const json& body, const char* key);

std::string query(const httplib::Request& req, const char* key);

std::string trim(std::string_view text);
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

} // namespace plovani::http
