#include "db/sessions_repo.hpp"
#include "db/settings_repo.hpp"
#include "db/users_repo.hpp"
#include "domain/passwords.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "util/time.hpp"

namespace plovani::http {

void register_auth_routes(Router& r) {
    r.post("/api/auth/login", Access::Public, [](Call& c) -> Reply {
        const json body = parse_object_body(c.req);
        const std::string email = to_lower(require_text(body, "email"));
        const std::string password = require_text(body, "password");
        auto user = db::find_user_by_email(c.conn, email);
        // Same answer for an unknown e-mail and a wrong password.
        if (!user || !domain::verify_password(user->password_hash, password)) {
            throw ApiError{401, "Invalid email or password"};
        }
        const auto issued = domain::issue_token();
        const auto now = Clock::now();
        const auto expires = std::chrono::duration_cast<std::chrono::seconds>(
                                 (now + c.config.token_ttl).time_since_epoch())
                                 .count();
        db::WriteTransaction tx(c.conn);
        db::delete_expired_sessions(
            c.conn,
            std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
        db::insert_session(c.conn, issued.hash, user->id, expires);
        tx.commit();
        return {200, {{"access_token", issued.token}, {"user", db::to_json(*user)}}};
    });
}

void register_settings_routes(Router& r) {
    r.get("/api/system-settings", Access::Public, [](Call& c) -> Reply {
        return {200, {{"supportNumber", db::read_setting(c.conn, "supportNumber")}}};
    });

    r.put("/api/system-settings", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::SuperAdmin});
        const json body = parse_object_body(c.req);
        auto it = body.find("settings");
        if (it == body.end() || !it->is_object())
            throw bad_request("settings is required");
        const std::string number = trim(require_text(*it, "supportNumber"));
        if (number.size() > 40)
            throw bad_request("supportNumber is too long");
        db::WriteTransaction tx(c.conn);
        db::write_setting(c.conn, "supportNumber", number);
        tx.commit();
        return {200, {{"supportNumber", number}}};
    });
}

} // namespace plovani::http
