#include "db/categories_repo.hpp"

namespace plovani::db {

namespace {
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

std::optional<CategoryRow> find_category(Connection& conn, const std::string& id) {
    auto& s = conn.prepare("SELECT " CATEGORY_COLUMNS " FROM categories WHERE id = ?");
    s.bind(1, id);
    return first_row(s, read);
}

std::optional<CategoryRow> find_category_by_client_id(Connection& conn,
                                                      const std::string& restaurant_id,
                                                      const std::string& client_id) {
    auto& s = conn.prepare("SELECT " CATEGORY_COLUMNS
                           " FROM categories WHERE restaurant_id = ? AND client_id = ?");
    s.bind(1, restaurant_id).bind(2, client_id);
    return first_row(s, read);
}

std::vector<CategoryRow> list_categories(Connection& conn, const std::string& restaurant_id) {
    auto& s = conn.prepare("SELECT " CATEGORY_COLUMNS " FROM categories WHERE restaurant_id = ? "
                           "ORDER BY created_at, rowid");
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

void delete_category(Connection& conn, const std::string& id) {
    conn.prepare("DELETE FROM categories WHERE id = ?").bind(1, id).run();
}

} // namespace plovani::db
