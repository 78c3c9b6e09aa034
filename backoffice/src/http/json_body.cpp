#include "http/json_body.hpp"

#include "http/api_error.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace plovani::http {

json parse_object_body(const httplib::Request& req) {
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded())
        throw bad_request("The request body is not valid JSON");
    if (!body.is_object())
        throw bad_request("The request body must be a JSON object");
    return body;
}

namespace {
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

std::optional<std::string> optional_text(const json& body, const char* key) {
    const json* v = member(body, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw wrong(key, "a text");
    return v->get<std::string>();
}

std::string require_text(const json& body, const char* key) {
    auto v = optional_text(body, key);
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

std::optional<int64_t> optional_integer(const json& body, const char* key) {
    const json* v = member(body, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<int64_t>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) {
            return static_cast<int64_t>(d);
        }
    }
    throw wrong(key, "a whole number");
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
    if (v->is_number())
        return optional_number(body, key);
    if (!v->is_string())
        throw wrong(key, "a number");
    const std::string text = trim(v->get<std::string>());
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(d))
        throw wrong(key, "a number");
    return d;
}

std::string query(const httplib::Request& req, const char* key) {
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

std::string trim(std::string_view text) {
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

} // namespace plovani::http
