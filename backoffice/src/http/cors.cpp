/*
 * Decides the CORS answer for one request: an Origin found exactly in origins is echoed back, and
 * a preflight is answered here in full. The caller skips routing only when this returns true.
 */
#include "http/cors.hpp"

#include <algorithm>

namespace plovani::http {

bool apply_cors(const std::vector<std::string>& origins, const Request& req, Response& res) {
    // A missing header reads as "", which is never allowed, even if the list holds an empty entry.
    const std::string origin = req.get_header_value("Origin");
    const bool allowed =
        !origin.empty() && std::find(origins.begin(), origins.end(), origin) != origins.end();
    if (allowed) {
        res.set_header("Access-Control-Allow-Origin", origin);
        res.set_header("Vary", "Origin");
    }
    // Any other method keeps only the echoed origin headers and goes on to its route.
    if (req.method != "OPTIONS")
        return false;
    if (allowed) {
        res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
        res.status = 204;
    } else {
        // A preflight from an absent or unlisted Origin is refused outright, with no CORS headers.
        res.status = 403;
    }
    return true;
}

} // namespace plovani::http
