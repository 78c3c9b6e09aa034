#pragma once
#include <string>

namespace plovani::domain {

// A refusal with its status and the text the web application shows. The rules throw it from
// deep inside a handler, so the open write transaction rolls back on the way out; the HTTP
// front turns it into the answer.
struct ApiError {
    int status;
    std::string message;
    // Seconds for a Retry-After header; none when 0.
    int retry_after = 0;
};

inline ApiError bad_request(std::string message) {
    return {400, std::move(message)};
}
inline ApiError not_found(std::string message) {
    return {404, std::move(message)};
}
inline ApiError conflict(std::string message) {
    return {409, std::move(message)};
}
inline ApiError forbidden() {
    return {403, "You are not allowed to do this"};
}

} // namespace plovani::domain
