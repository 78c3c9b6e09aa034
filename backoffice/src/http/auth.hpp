#pragma once
// Who is calling, taken from the bearer token only, and the checks every route makes with it.
#include "db/connection.hpp"

#include "http/message.hpp"

#include <initializer_list>
#include <optional>
#include <string>

namespace plovani::http {

enum class Role { SuperAdmin, Admin, Staff };

struct Caller {
    std::string user_id;
    Role role;
    std::optional<std::string> restaurant_id;
    std::string session; // the hash of the token the call came with
};

std::optional<Role> parse_role(const std::string& text);

// 401 without a valid, unexpired token.
Caller authenticate(db::Connection& conn, const Request& req);

// 403 unless the caller has one of the roles.
void require_role(const Caller& caller, std::initializer_list<Role> roles);

// 403 unless the caller works in a restaurant (ADMIN or STAFF): the floor's records (tables,
// menu, coupons, single orders) are theirs; the network reads sales figures, not the floor.
void require_floor(const Caller& caller);

// The restaurant a call acts on: the caller's own for ADMIN and STAFF (a different id given in
// the query or body is a foreign restaurant: 404), the given one for SUPER_ADMIN (400 when
// missing, 404 when unknown).
std::string scope_restaurant(db::Connection& conn, const Caller& caller,
                             const std::string& requested);

// 404 when a record of another restaurant is reached by ADMIN or STAFF.
void require_own(const Caller& caller, const std::string& record_restaurant_id, const char* what);

} // namespace plovani::http
