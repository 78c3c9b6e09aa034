/*
 * Thin adapters from a request to the domain's JSON object reader and to single query values.
 */
#include "http/json_body.hpp"

namespace plovani::http {

json parse_object_body(const Request& req) {
    return domain::parse_object_body(req.body);
}

std::string query(const Request& req, const char* key) {
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

} // namespace plovani::http
