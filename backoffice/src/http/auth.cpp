/*
 * Turns a request's bearer token into a Caller and checks what that caller may reach. authenticate
 * hashes the token, looks the hash up as a session unexpired at the current second, and maps the
 * stored role text to a Role; each failure there answers 401. The other checks take that Caller:
 * require_role and require_floor answer 403, while scope_restaurant and require_own answer 404
 * when another restaurant is named.
 */
#include "http/auth.hpp"

#include "db/restaurants_repo.hpp"
#include "db/sessions_repo.hpp"
#include "domain/passwords.hpp"
#include "http/api_error.hpp"
#include "util/time.hpp"

#include <algorithm>

namespace plovani::http {

std::optional<Role> parse_role(const std::string& text) {
    if (text == "SUPER_ADMIN")
        return Role::SuperAdmin;
    if (text == "ADMIN")
        return Role::Admin;
    if (text == "STAFF")
        return Role::Staff;
    return std::nullopt;
}

Caller authenticate(db::Connection& conn, const Request& req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    // A header that is exactly "Bearer " with no token after it is refused too, since its size
    // equals the prefix's.
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) {
        throw ApiError{401, "Authentication required"};
    }
    const std::string token = header.substr(prefix.size());
    // Whole seconds since the epoch, the moment find_session_user judges the session's expiry
    // against.
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    // Sessions are found by the token's hash, not the token itself, and that hash travels on as
    // the Caller's session.
    std::string session = domain::hash_token(token);
    auto user = db::find_session_user(conn, session, now);
    if (!user)
        throw ApiError{401, "Your session has expired; please sign in again"};
    auto role = parse_role(user->role);
    // A stored role outside the three parse_role knows is an authentication failure, not a 403.
    if (!role)
        throw ApiError{401, "Unknown role"};
    return {user->id, *role, user->restaurant_id, std::move(session)};
}

void require_role(const Caller& caller, std::initializer_list<Role> roles) {
    if (std::find(roles.begin(), roles.end(), caller.role) == roles.end())
        throw forbidden();
}

void require_floor(const Caller& caller) {
    require_role(caller, {Role::Admin, Role::Staff});
}

std::string scope_restaurant(db::Connection& conn, const Caller& caller,
                             const std::string& requested) {
    if (caller.role != Role::SuperAdmin) {
        if (!caller.restaurant_id)
            throw not_found("Restaurant not found");
        // An empty requested id means the caller's own restaurant; a different one is answered as
        // if it did not exist.
        if (!requested.empty() && requested != *caller.restaurant_id) {
            throw not_found("Restaurant not found");
        }
        return *caller.restaurant_id;
    }
    // For SUPER_ADMIN the caller's restaurant_id is not consulted: the id must be given and must
    // exist.
    if (requested.empty())
        throw bad_request("restaurantId is required");
    if (!db::find_restaurant(conn, requested))
        throw not_found("Restaurant not found");
    return requested;
}

void require_own(const Caller& caller, const std::string& record_restaurant_id, const char* what) {
    if (caller.role == Role::SuperAdmin)
        return;
    if (!caller.restaurant_id || *caller.restaurant_id != record_restaurant_id) {
        throw not_found(std::string(what) + " not found");
    }
}

} // namespace plovani::http
