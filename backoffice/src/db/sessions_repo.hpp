#pragma once
#include "db/connection.hpp"
#include "db/users_repo.hpp"

#include <optional>
#include <string>

namespace plovani::db {

void insert_session(Connection& conn, const std::string& token_hash, const std::string& user_id,
                    int64_t expires_at);
// The user a token hash belongs to, while the session has not expired.
std::optional<UserRow> find_session_user(Connection& conn, const std::string& token_hash,
                                         int64_t now);
void delete_expired_sessions(Connection& conn, int64_t now);
// Ends every session of the user but the one whose hash is kept ("" keeps none).
void delete_user_sessions(Connection& conn, const std::string& user_id,
                          const std::string& kept_token_hash);

} // namespace plovani::db
