#pragma once
// A request as the routes see it and the answer they give, apart from any HTTP library: the
// front parses into these, the routes are plain functions of them.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plovani::http {

struct Request {
    std::string method;
    std::string path;                               // percent-decoded, without the query
    std::multimap<std::string, std::string> params; // the query, decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::vector<std::string> matches; // the whole path, then each {id} of the route pattern
    std::string remote_address;

    bool has_param(const std::string& key) const { return params.count(key) > 0; }
    // The first value of a query parameter, "" when absent.
    std::string get_param_value(const std::string& key) const;
    // The first value of a header (names compare regardless of case), "" when absent.
    std::string get_header_value(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A body shared with a cache, sent instead of body when set, without a copy.
    std::shared_ptr<const std::string> shared_body;

    std::string_view body_text() const { return shared_body ? *shared_body : body; }

    void set_header(std::string name, std::string value);
    bool has_header(std::string_view name) const;
};

// The path and query of a request target ("/api/x?a=1"), decoded into the request.
void set_target(Request& req, std::string_view target);
// %XX escapes decoded; in a query, "+" is a blank as well.
std::string url_decode(std::string_view text, bool query);

} // namespace plovani::http
