/*
 * Stores sessions keyed by a token hash, bound as a blob, with an integer expiry compared against
 * a now supplied by the caller. A session counts only while its expiry is strictly after now.
 */
#include "db/sessions_repo.hpp"

namespace plovani::db {

void insert_session(Connection& conn, const std::string& token_hash, const std::string& user_id,
                    int64_t expires_at) {
    conn.prepare("INSERT INTO sessions (token_hash, user_id, expires_at) VALUES (?, ?, ?)")
        .bind_blob(1, token_hash.data(), static_cast<int>(token_hash.size()))
        .bind(2, user_id)
        .bind(3, expires_at)
        .run();
}

std::optional<UserRow> find_session_user(Connection& conn, const std::string& token_hash,
                                         int64_t now) {
    auto& s = conn.prepare(
        "SELECT u.id, u.restaurant_id, u.name, u.email, u.role, u.created_at, u.updated_at "
        "FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = ? AND s.expires_at > ?");
    s.bind_blob(1, token_hash.data(), static_cast<int>(token_hash.size())).bind(2, now);
    if (!s.step())
        return std::nullopt;
    // password_hash stays empty because the query does not select it.
    UserRow u{s.text(0), s.optional_text(1), s.text(2), s.text(3), s.text(4),
              {},        s.text(5),          s.text(6)};
    s.run();
    return u;
}

void delete_expired_sessions(Connection& conn, int64_t now) {
    // Deletes sessions whose expiry is at or before now, the exact complement of the strict test
    // in find_session_user.
    conn.prepare("DELETE FROM sessions WHERE expires_at <= ?").bind(1, now).run();
}

void delete_user_sessions(Connection& conn, const std::string& user_id,
                          const std::string& kept_token_hash) {
    // IS NOT works like != but yields true instead of NULL when a side is NULL.
    conn.prepare("DELETE FROM sessions WHERE user_id = ? AND token_hash IS NOT ?")
        .bind(1, user_id)
        .bind_blob(2, kept_token_hash.data(), static_cast<int>(kept_token_hash.size()))
        .run();
}

} // namespace plovani::db
