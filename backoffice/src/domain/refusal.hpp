#pragma once
#include <string>

namespace plovani::http {

// A refusal with its status and the text the web application shows. It is thrown from deep
// inside a handler so that the open write transaction rolls back on the way out.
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

} // namespace plovani::http
