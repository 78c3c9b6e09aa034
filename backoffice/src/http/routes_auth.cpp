/*
 * Serves sign-in and the system settings. A sign-in passes two throttles, one keyed by the
 * account's e-mail and one by the client address, through SignInAttempt. It then checks the
 * password on the password threads, so an unknown e-mail costs as much as a known one. On success
 * it stores only the hash of a new token in a session row written through the group-committed
 * writer, and returns the token itself to the client.
 */
#include "db/sessions_repo.hpp"
#include "db/settings_repo.hpp"
#include "db/users_repo.hpp"
#include "domain/login_throttle.hpp"
#include "domain/passwords.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "util/time.hpp"

namespace plovani::http {

namespace {

// A sign-in attempt counted against the account and the client address; one that ends without
// a verdict (a refusal on the way) counts as neither success nor failure.
class SignInAttempt {
  public:
    // The account throttle is asked before the address throttle. If the address refuses, the
    // attempt already begun on the account is ended, so no throttle is left counting it.
    SignInAttempt(ServiceState& state, std::string account, std::string address)
        : state_(state), account_(std::move(account)), address_(std::move(address)) {
        const auto now = domain::LoginThrottle::Clock::now();
        const auto account_wait = state_.account_throttle.begin(account_, now);
        if (account_wait.seconds > 0)
            throw too_many(account_wait);
        const auto address_wait = state_.address_throttle.begin(address_, now);
        if (address_wait.seconds > 0) {
            state_.account_throttle.ended(account_);
            throw too_many(address_wait);
        }
    }
    SignInAttempt(const SignInAttempt&) = delete;
    SignInAttempt& operator=(const SignInAttempt&) = delete;
    // An attempt left without a verdict, for example by a database error or a busy refusal, is
    // only ended and counts as neither a failure nor a success.
    ~SignInAttempt() {
        if (settled_)
            return;
        state_.account_throttle.ended(account_);
        state_.address_throttle.ended(address_);
    }

    void failed() {
        const auto now = domain::LoginThrottle::Clock::now();
        state_.account_throttle.failed(account_, now);
        state_.address_throttle.failed(address_, now);
        settled_ = true;
    }
    void succeeded() {
        state_.account_throttle.succeeded(account_);
        state_.address_throttle.succeeded(address_);
        settled_ = true;
    }

  private:
    // A busy throttle gets a fixed message and any other wait gets one naming the seconds. The
    // seconds also become Retry-After through the router.
    static ApiError too_many(domain::LoginThrottle::Wait wait) {
        return {429,
                wait.busy ? domain::kBusySignInMessage : domain::throttled_message(wait.seconds),
                wait.seconds};
    }
    ServiceState& state_;
    std::string account_, address_;
    bool settled_ = false;
};

} // namespace

void register_auth_routes(Router& r) {
    r.post("/api/auth/login", Access::Public, [](Call& c) -> Reply {
        const json body = parse_object_body(c.req);
        const std::string email = to_lower(require_text(body, "email", kEmailText));
        const std::string password = require_text(body, "password", kPasswordText);
        // Begun only after the body has been read, so a malformed request never counts against
        // either throttle.
        SignInAttempt attempt(c.state, email, c.req.remote_address);
        auto user = db::find_user_by_email(c.conn, email);
        // An unknown e-mail costs the same check as a wrong password and gets the same answer.
        const bool ok = user ? c.state.passwords.verify(user->password_hash, password)
                             : (c.state.passwords.verify_unknown(password), false);
        if (!ok) {
            attempt.failed();
            throw ApiError{401, "Invalid email or password"};
        }
        attempt.succeeded();
        const auto issued = domain::issue_token();
        const auto now = Clock::now();
        // The session's expiry in epoch seconds: the current time plus the configured token
        // lifetime.
        const auto expires = std::chrono::duration_cast<std::chrono::seconds>(
                                 (now + c.config.token_ttl).time_since_epoch())
                                 .count();
        // In the order floor's group commits: a transaction of its own would hold the write
        // lock through a disk flush per sign-in, and a storm of sign-ins would starve orders.
        c.write([&](Call& w) {
            // Expired sessions are pruned in the same write that adds the new one.
            db::delete_expired_sessions(
                w.conn,
                std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
            // Only the token's hash is stored; user is known to be set here because ok was true.
            db::insert_session(w.conn, issued.hash, user->id, expires);
            // The value only gives write's reply a type; it is discarded.
            return 0;
        });
        return {200, {{"access_token", issued.token}, {"user", db::to_json(*user)}}};
    });
}

void register_settings_routes(Router& r) {
    // Public, so it can be read before sign-in.
    r.get("/api/system-settings", Access::Public, [](Call& c) -> Reply {
        return {200, {{"supportNumber", db::read_setting(c.conn, "supportNumber")}}};
    });

    r.put("/api/system-settings", Access::SignedIn, [](Call& c) -> Reply {
        // Only a SuperAdmin may change the settings.
        require_role(c.who(), {Role::SuperAdmin});
        const json body = parse_object_body(c.req);
        auto it = body.find("settings");
        // The body must carry settings as a JSON object; anything else is a 400.
        if (it == body.end() || !it->is_object())
            throw bad_request("settings is required");
        const std::string number = trim(require_text(*it, "supportNumber"));
        // The trimmed number may not be longer than 40 characters.
        check_length(number, "supportNumber", 40);
        // A transaction of its own on the request's connection, not through the group-committed
        // writer used by sign-in.
        db::WriteTransaction tx(c.conn);
        db::write_setting(c.conn, "supportNumber", number);
        tx.commit();
        return {200, {{"supportNumber", number}}};
    });
}

} // namespace plovani::http
