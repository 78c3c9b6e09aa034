#pragma once
#include "http/message.hpp"

#include <string>
#include <vector>

namespace plovani::http {

// Adds the CORS answer headers when the request's Origin is on the allow-list; answers true
// when the request was a preflight that is now fully answered.
bool apply_cors(const std::vector<std::string>& origins, const Request& req, Response& res);

} // namespace plovani::http
