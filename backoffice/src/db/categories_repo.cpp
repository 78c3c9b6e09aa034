/*
 * Reads and writes the categories table for one restaurant. Lookups and lists turn rows into
 * CategoryRow through read, and to_json shapes a row for JSON. Inserts and deletes write rows
 * back. Deletion is soft: rows get a deleted_at stamp, and every read except resolve_category with
 * Deleted::Included skips such rows.
 */
#include "db/categories_repo.hpp"

namespace plovani::db {

namespace {
// The column order here fixes read's indices 0 to 4 and the insert's parameters 1 to 5, so a
// change must keep all three in step.
#define CATEGORY_COLUMNS "id, restaurant_id, name, created_at, updated_at"

CategoryRow read(const Statement& s) {
    return {s.text(0), s.text(1), s.text(2), s.text(3), s.text(4)};
}

} // namespace

nlohmann::json to_json(const CategoryRow& c) {
    return {{"id", c.id},
            {"name", c.name},
            {"restaurantId", c.restaurant_id},
            {"createdAt", c.created_at},
            {"updatedAt", c.updated_at}};
}

std::optional<CategoryRow> resolve_category(Connection& conn,
                                            const std::optional<std::string>& restaurant_id,
                                            const std::string& id, Deleted deleted) {
    // Bound below as 1 or 0. A 1 makes the (?N OR deleted_at IS NULL) test true for every row, so
    // deleted rows match too.
    const bool also_deleted = deleted == Deleted::Included;
    return resolve_record(
        restaurant_id, id,
        [&](const std::string& i) {
            auto& s = conn.prepare("SELECT " CATEGORY_COLUMNS " FROM categories "
                                   "WHERE id = ?1 AND (?2 OR deleted_at IS NULL)");
            s.bind(1, i).bind(2, also_deleted);
            return first_row(s, read);
        },
        [&](const std::string& rid, const std::string& client_id) {
            auto& s = conn.prepare("SELECT " CATEGORY_COLUMNS " FROM categories "
                                   "WHERE restaurant_id = ?1 AND client_id = ?2 "
                                   "AND (?3 OR deleted_at IS NULL)");
            s.bind(1, rid).bind(2, client_id).bind(3, also_deleted);
            return first_row(s, read);
        });
}

std::vector<CategoryRow> list_categories(Connection& conn, const std::string& restaurant_id) {
    // Rows with the same created_at keep their insertion order through rowid.
    auto& s = conn.prepare("SELECT " CATEGORY_COLUMNS " FROM categories WHERE restaurant_id = ? "
                           "AND deleted_at IS NULL ORDER BY created_at, rowid");
    s.bind(1, restaurant_id);
    return all_rows(s, read);
}

void insert_category(Connection& conn, const CategoryRow& c,
                     const std::optional<std::string>& client_id) {
    conn.prepare("INSERT INTO categories (" CATEGORY_COLUMNS ", client_id) "
                 "VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, c.id)
        .bind(2, c.restaurant_id)
        .bind(3, c.name)
        .bind(4, c.created_at)
        .bind(5, c.updated_at)
        .bind(6, client_id)
        .run();
}

// Menu items go first, and only live ones, so items deleted earlier keep their own stamp. Both
// updates share now. Neither statement opens a transaction, so the two are applied together only
// inside a caller's WriteTransaction.
void delete_category(Connection& conn, const std::string& id, const std::string& now) {
    conn.prepare("UPDATE menu_items SET deleted_at = ?1, updated_at = ?1 "
                 "WHERE category_id = ?2 AND deleted_at IS NULL")
        .bind(1, now)
        .bind(2, id)
        .run();
    conn.prepare("UPDATE categories SET deleted_at = ?1, updated_at = ?1 WHERE id = ?2")
        .bind(1, now)
        .bind(2, id)
        .run();
}

} // namespace plovani::db
