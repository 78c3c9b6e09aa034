/*
 * Registers the routes for user accounts: listing users, adding a staff login, changing a password
 * and removing a staff user. Each route checks the caller's role or identity before it reads the
 * body. Password hashing runs before the write transaction opens, so the hash is never computed
 * while the transaction is held. A staff login address is built from the name prefix sent, the
 * restaurant's name and the configured staff domain, and it must pass several checks before it is
 * stored.
 */
#include "db/restaurants_repo.hpp"
#include "db/sessions_repo.hpp"
#include "db/users_repo.hpp"
#include "domain/passwords.hpp"
#include "domain/staff_email.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace plovani::http {

void register_user_routes(Router& r) {
    r.get("/api/users", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin, Role::SuperAdmin});
        const std::string requested = query(c.req, "restaurantId");
        std::optional<std::string> scope;
        // Only a super admin who names no restaurant skips scope_restaurant and passes an empty
        // scope to list_users. Every other caller, including a super admin who names one, goes
        // through scope_restaurant.
        if (c.who().role != Role::SuperAdmin || !requested.empty()) {
            scope = scope_restaurant(c.conn, c.who(), requested);
        }
        json out = json::array();
        for (const auto& u : db::list_users(c.conn, scope))
            out.push_back(db::to_json(u));
        return {200, std::move(out)};
    });

    r.post("/api/users", Access::SignedIn, [](Call& c) -> Reply {
        // An admin only ever adds staff to their own restaurant, whatever the body says.
        require_role(c.who(), {Role::Admin});
        const json body = parse_object_body(c.req);
        // Only an Admin reaches this line, and the restaurant comes from scope_restaurant rather
        // than straight from the body.
        const std::string restaurant_id =
            scope_restaurant(c.conn, c.who(), optional_text(body, "restaurantId").value_or(""));
        const std::string name = trim(require_text(body, "name", kNameText));
        if (name.empty())
            throw bad_request("name is required");
        const std::string prefix = require_text(body, "email", kLoginNameText);
        const std::string password = require_text(body, "password", kPasswordText);
        // The length is counted in bytes by size(), so a character that takes several bytes counts
        // once per byte.
        if (password.size() < domain::kMinPasswordLength) {
            throw bad_request("Password must be at least 6 characters");
        }

        const std::string hash = c.state.passwords.hash(password);
        db::WriteTransaction tx(c.conn);
        // The restaurant is read inside the transaction because its name becomes part of the login
        // address.
        auto rest = db::find_restaurant(c.conn, restaurant_id);
        if (!rest)
            throw not_found("Restaurant not found");
        // An empty result means the prefix gave nothing usable; that case is refused before the
        // character check.
        const std::string local = domain::staff_login_local(prefix);
        if (local.empty())
            throw bad_request("Enter a valid login name for the staff account");
        // Anything else would make a login that the sign-in form refuses as an e-mail.
        if (!domain::staff_login_local_ok(local)) {
            throw bad_request("A login name may hold only the letters a-z, the digits 0-9, "
                              "\".\", \"_\" and \"-\"");
        }
        // The address is refused both when none could be built and when the built text fails the
        // e-mail shape check.
        auto email = domain::staff_login_email(prefix, rest->name, c.config.staff_domain);
        if (!email || !domain::looks_like_email(*email)) {
            throw bad_request("Enter a valid login name for the staff account");
        }
        // Whoever holds the login, the answer names nobody.
        if (db::email_taken(c.conn, *email))
            throw conflict("This login name is already taken; choose another");
        const std::string now = iso_utc(Clock::now());
        // The role is always "STAFF" here; no member of the body can change it.
        db::UserRow user{new_uuid(), restaurant_id, name, *email, "STAFF", hash, now, now};
        db::insert_user(c.conn, user);
        tx.commit();
        return {201, db::to_json(user)};
    });

    r.patch(std::string("/api/users/") + kId + "/password", Access::SignedIn, [](Call& c) -> Reply {
        const std::string id = c.param(1);
        // The caller counts as the owner when the id in the path equals their own user id.
        const bool own = id == c.who().user_id;
        if (!own && c.who().role != Role::SuperAdmin)
            throw forbidden();
        const json body = parse_object_body(c.req);
        const std::string password = require_text(body, "password", kPasswordText);
        if (password.size() < domain::kMinPasswordLength) {
            throw bad_request("Password must be at least 6 characters");
        }
        // The target is checked before any hashing, so a refused reset costs no hash.
        if (!own) {
            // The network resets a restaurant admin's password, nobody else's.
            auto target = db::find_user(c.conn, id);
            if (!target)
                throw not_found("User not found");
            if (target->role != "ADMIN")
                throw forbidden();
        }
        const std::string hash = c.state.passwords.hash(password);
        db::WriteTransaction tx(c.conn);
        // The user is looked up again inside the transaction; for a caller changing their own
        // password, this is the only lookup made.
        if (!db::find_user(c.conn, id))
            throw not_found("User not found");
        db::update_user_password(c.conn, id, hash, iso_utc(Clock::now()));
        // Whoever knew the old password is signed out everywhere but in this call's session.
        db::delete_user_sessions(c.conn, id, own ? c.who().session : std::string());
        tx.commit();
        return {200, {{"message", "Password updated"}}};
    });

    r.del(std::string("/api/users/") + kId, Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin});
        db::WriteTransaction tx(c.conn);
        auto user = db::find_user(c.conn, c.param(1));
        // A user with no restaurant answers the same not found as a user who does not exist.
        if (!user || !user->restaurant_id)
            throw not_found("User not found");
        require_own(c.who(), *user->restaurant_id, "User");
        // The self-deletion check comes before the role check, so an admin deleting their own
        // account gets 409, not 403.
        if (user->id == c.who().user_id)
            throw conflict("You cannot delete your own account");
        if (user->role != "STAFF")
            throw forbidden();
        db::delete_user(c.conn, user->id);
        tx.commit();
        return {200, {{"message", "User deleted"}}};
    });
}

} // namespace plovani::http
