/*
 * Decodes request targets and reads or sets headers on the plain Request and Response. Header
 * names compare regardless of case, both on lookup and when a set replaces an existing header.
 * set_target fills path and params from the raw target through url_decode, which percent-decodes
 * both and also turns '+' into a blank in the query.
 */
#include "http/message.hpp"

#include <strings.h>

namespace plovani::http {

namespace {
bool same_name(std::string_view a, std::string_view b) {
    // The sizes are checked first because strncasecmp compares only the given number of bytes, so
    // "Origin" would otherwise match "Origin-X".
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::string Request::get_param_value(const std::string& key) const {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

std::string Request::get_header_value(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name))
            return value;
    }
    return {};
}

// Replaces the value of the first header whose name matches regardless of case and keeps its
// position and original spelling; otherwise appends a new header.
void Response::set_header(std::string name, std::string value) {
    for (auto& [key, old] : headers) {
        if (same_name(key, name)) {
            old = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

bool Response::has_header(std::string_view name) const {
    for (const auto& header : headers) {
        if (same_name(header.first, name))
            return true;
    }
    return false;
}

std::string url_decode(std::string_view text, bool query) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only a '%' followed by two hex digits is decoded; any other '%' is kept as it is.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        // In a path '+' stays literal, so "a+b%20c" decodes to "a+b c" in a path and to "a b c" in
        // a query.
        out.push_back(query && c == '+' ? ' ' : c);
    }
    return out;
}

void set_target(Request& req, std::string_view target) {
    const size_t q = target.find('?');
    req.path = url_decode(target.substr(0, q), false);
    // Cleared so that a second call does not keep parameters from the first target.
    req.params.clear();
    if (q == std::string_view::npos)
        return;
    std::string_view rest = target.substr(q + 1);
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        // "a=1&&b" yields a→"1" and b→"": empty pieces between '&'s are skipped.
        if (pair.empty())
            continue;
        // A key without '=' is kept with an empty value, so has_param still sees it.
        const size_t eq = pair.find('=');
        req.params.emplace(url_decode(pair.substr(0, eq), true),
                           eq == std::string_view::npos ? std::string()
                                                        : url_decode(pair.substr(eq + 1), true));
    }
}

} // namespace plovani::http
