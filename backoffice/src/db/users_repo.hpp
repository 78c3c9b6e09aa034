/*
 * Declares the user row and the functions that find, list, insert, update, delete and count users.
 */
#pragma once
#include "db/connection.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace plovani::db {

struct UserRow {
    std::string id;
    // Empty for a user not tied to a restaurant; to_json writes null for it.
    std::optional<std::string> restaurant_id;
    std::string name;
    std::string email;
    std::string role;
    // Filled by the reads in users_repo.cpp but left empty by find_session_user, which does not
    // select it.
    std::string password_hash;
    std::string created_at;
    std::string updated_at;
};

// Never carries the password hash.
nlohmann::json to_json(const UserRow& u);

std::optional<UserRow> find_user(Connection& conn, const std::string& id);
std::optional<UserRow> find_user_by_email(Connection& conn, const std::string& email);
// The restaurant's users, its admin first; all users when no restaurant is given.
std::vector<UserRow> list_users(Connection& conn, const std::optional<std::string>& restaurant_id);
std::optional<UserRow> find_restaurant_admin(Connection& conn, const std::string& restaurant_id);
// Whether any user already has exactly this email.
bool email_taken(Connection& conn, const std::string& email);
void insert_user(Connection& conn, const UserRow& u);
void update_user_email(Connection& conn, const std::string& id, const std::string& email,
                       const std::string& now);
void update_user_password(Connection& conn, const std::string& id, const std::string& hash,
                          const std::string& now);
void delete_user(Connection& conn, const std::string& id);
int64_t count_users(Connection& conn);

} // namespace plovani::db
