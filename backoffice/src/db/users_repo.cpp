/*
 * Reads and writes user rows. USER_COLUMNS fixes the column order that read() maps by index and
 * that insert_user binds by position. Rows read here carry the password hash, but to_json leaves
 * it out. restaurant_id is optional, both when read and when written to JSON.
 */
#include "db/users_repo.hpp"

namespace plovani::db {

namespace {
#define USER_COLUMNS "id, restaurant_id, name, email, role, password_hash, created_at, updated_at"

UserRow read(const Statement& s) {
    return {s.text(0), s.optional_text(1), s.text(2), s.text(3),
            s.text(4), s.text(5),          s.text(6), s.text(7)};
}

} // namespace

// No key carries password_hash.
nlohmann::json to_json(const UserRow& u) {
    return {{"id", u.id},
            {"name", u.name},
            {"email", u.email},
            {"role", u.role},
            {"restaurantId", u.restaurant_id ? nlohmann::json(*u.restaurant_id) : nullptr},
            {"createdAt", u.created_at},
            {"updatedAt", u.updated_at}};
}

std::optional<UserRow> find_user(Connection& conn, const std::string& id) {
    auto& s = conn.prepare("SELECT " USER_COLUMNS " FROM users WHERE id = ?");
    s.bind(1, id);
    return first_row(s, read);
}

std::optional<UserRow> find_user_by_email(Connection& conn, const std::string& email) {
    auto& s = conn.prepare("SELECT " USER_COLUMNS " FROM users WHERE email = ?");
    s.bind(1, email);
    return first_row(s, read);
}

std::vector<UserRow> list_users(Connection& conn, const std::optional<std::string>& restaurant_id) {
    // The admin first: the network screens take the first user as the restaurant's admin.
    constexpr const char* order =
        " ORDER BY CASE role WHEN 'ADMIN' THEN 0 WHEN 'SUPER_ADMIN' THEN 1 ELSE 2 END, "
        "created_at, id";
    // Only the filtered text has a parameter, so binding happens only in that case.
    auto& s =
        restaurant_id
            ? conn.prepare(
                  std::string("SELECT " USER_COLUMNS " FROM users WHERE restaurant_id = ?") + order)
            : conn.prepare(std::string("SELECT " USER_COLUMNS " FROM users") + order);
    if (restaurant_id)
        s.bind(1, *restaurant_id);
    return all_rows(s, read);
}

std::optional<UserRow> find_restaurant_admin(Connection& conn, const std::string& restaurant_id) {
    // When there are several ADMINs, the earliest created is returned, and id breaks ties.
    auto& s = conn.prepare("SELECT " USER_COLUMNS " FROM users WHERE restaurant_id = ? AND "
                           "role = 'ADMIN' ORDER BY created_at, id LIMIT 1");
    s.bind(1, restaurant_id);
    return first_row(s, read);
}

bool email_taken(Connection& conn, const std::string& email) {
    auto& s = conn.prepare("SELECT 1 FROM users WHERE email = ?");
    s.bind(1, email);
    // Only whether any row exists matters, so a single step answers it.
    const bool taken = s.step();
    s.run();
    return taken;
}

void insert_user(Connection& conn, const UserRow& u) {
    conn.prepare("INSERT INTO users (" USER_COLUMNS ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, u.id)
        .bind(2, u.restaurant_id)
        .bind(3, u.name)
        .bind(4, u.email)
        .bind(5, u.role)
        .bind(6, u.password_hash)
        .bind(7, u.created_at)
        .bind(8, u.updated_at)
        .run();
}

void update_user_email(Connection& conn, const std::string& id, const std::string& email,
                       const std::string& now) {
    conn.prepare("UPDATE users SET email = ?, updated_at = ? WHERE id = ?")
        .bind(1, email)
        .bind(2, now)
        .bind(3, id)
        .run();
}

void update_user_password(Connection& conn, const std::string& id, const std::string& hash,
                          const std::string& now) {
    conn.prepare("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?")
        .bind(1, hash)
        .bind(2, now)
        .bind(3, id)
        .run();
}

void delete_user(Connection& conn, const std::string& id) {
    conn.prepare("DELETE FROM users WHERE id = ?").bind(1, id).run();
}

int64_t count_users(Connection& conn) {
    auto& s = conn.prepare("SELECT COUNT(*) FROM users");
    // COUNT(*) always yields one row, so the result of step is not checked.
    s.step();
    const int64_t n = s.integer(0);
    s.run();
    return n;
}

} // namespace plovani::db
