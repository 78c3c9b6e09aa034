/*
 * Reads and writes menu item rows, each joined to its category's name, and turns a row into the
 * API's JSON. Every lookup and list shares one SELECT text and one row reader, so the SELECT's
 * column order and read()'s field order must stay in step. Deleting is soft: delete_menu_item
 * stamps deleted_at, and the lookups and lists skip such rows unless a caller asks for
 * Deleted::Included.
 */
#include "db/menu_items_repo.hpp"

namespace plovani::db {

namespace {
// The columns come in the order read() takes them, with index 3 being the category's name from the
// join, so a new column must be added here and in read() at the same position. The inner JOIN
// drops any item whose category row is missing.
#define MENU_ITEM_SELECT                                                                           \
    "SELECT m.id, m.restaurant_id, m.category_id, c.name, m.name, m.price, m.image, "              \
    "m.description, m.is_available, m.created_at, m.updated_at "                                   \
    "FROM menu_items m JOIN categories c ON c.id = m.category_id "

// Fills MenuItemRow by aggregate initialisation, so the values follow the struct's field order;
// is_available is stored as an integer and any nonzero value reads as true.
MenuItemRow read(const Statement& s) {
    return {s.text(0), s.text(1), s.text(2),         s.text(3), s.text(4), s.number(5),
            s.text(6), s.text(7), s.integer(8) != 0, s.text(9), s.text(10)};
}

} // namespace

// The category id is written twice, flat as categoryId and nested with the category's name under
// category.
nlohmann::json to_json(const MenuItemRow& m) {
    return {{"id", m.id},
            {"name", m.name},
            {"price", m.price},
            {"categoryId", m.category_id},
            {"category", {{"id", m.category_id}, {"name", m.category_name}}},
            {"image", m.image},
            {"description", m.description},
            {"isAvailable", m.is_available},
            {"restaurantId", m.restaurant_id},
            {"createdAt", m.created_at},
            {"updatedAt", m.updated_at}};
}

std::optional<MenuItemRow> find_menu_item(Connection& conn, const std::string& id,
                                          Deleted deleted) {
    // ?2 is bound to a boolean, so with Deleted::Included it is true and the deleted_at test drops
    // out; with Deleted::Excluded it is false and only rows whose deleted_at is NULL pass.
    auto& s = conn.prepare(MENU_ITEM_SELECT "WHERE m.id = ?1 AND (?2 OR m.deleted_at IS NULL)");
    s.bind(1, id).bind(2, deleted == Deleted::Included);
    return first_row(s, read);
}

std::optional<MenuItemRow> resolve_menu_item(Connection& conn,
                                             const std::optional<std::string>& restaurant_id,
                                             const std::string& id, Deleted deleted) {
    // resolve_record gets two lookups: by service id through find_menu_item, and by client id
    // within the given restaurant; which of them it tries is decided in resolve_record.
    return resolve_record(
        restaurant_id, id, [&](const std::string& i) { return find_menu_item(conn, i, deleted); },
        [&](const std::string& rid, const std::string& client_id) {
            // The client id is matched only within the restaurant, so two restaurants may use the
            // same client id; deleted rows are filtered the same way as in find_menu_item.
            auto& s = conn.prepare(MENU_ITEM_SELECT "WHERE m.restaurant_id = ?1 AND "
                                                    "m.client_id = ?2 AND "
                                                    "(?3 OR m.deleted_at IS NULL)");
            s.bind(1, rid).bind(2, client_id).bind(3, deleted == Deleted::Included);
            return first_row(s, read);
        });
}

std::vector<MenuItemRow> list_menu_items(Connection& conn, const std::string& restaurant_id,
                                         const std::optional<std::string>& category_id) {
    // Two statement texts instead of one with an optional filter; the positional ? markers make
    // the restaurant parameter 1 and the category parameter 2. Ordering by created_at and then
    // rowid keeps items created in the same instant in a fixed order.
    auto& s = category_id ? conn.prepare(MENU_ITEM_SELECT
                                         "WHERE m.restaurant_id = ? AND m.category_id = ? "
                                         "AND m.deleted_at IS NULL ORDER BY m.created_at, m.rowid")
                          : conn.prepare(MENU_ITEM_SELECT
                                         "WHERE m.restaurant_id = ? "
                                         "AND m.deleted_at IS NULL ORDER BY m.created_at, m.rowid");
    s.bind(1, restaurant_id);
    // The category is bound only when present, which matches the text chosen above.
    if (category_id)
        s.bind(2, *category_id);
    return all_rows(s, read);
}

// client_id and restaurant_id are written only here: update_menu_item leaves both as they were
// inserted.
void insert_menu_item(Connection& conn, const MenuItemRow& m,
                      const std::optional<std::string>& client_id) {
    conn.prepare("INSERT INTO menu_items (id, restaurant_id, category_id, name, price, image, "
                 "description, is_available, client_id, created_at, updated_at) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, m.id)
        .bind(2, m.restaurant_id)
        .bind(3, m.category_id)
        .bind(4, m.name)
        .bind(5, m.price)
        .bind(6, m.image)
        .bind(7, m.description)
        .bind(8, m.is_available)
        .bind(9, client_id)
        .bind(10, m.created_at)
        .bind(11, m.updated_at)
        .run();
}

// Matches on id alone and leaves restaurant_id, created_at, deleted_at and client_id unchanged.
void update_menu_item(Connection& conn, const MenuItemRow& m) {
    conn.prepare("UPDATE menu_items SET category_id = ?, name = ?, price = ?, image = ?, "
                 "description = ?, is_available = ?, updated_at = ? WHERE id = ?")
        .bind(1, m.category_id)
        .bind(2, m.name)
        .bind(3, m.price)
        .bind(4, m.image)
        .bind(5, m.description)
        .bind(6, m.is_available)
        .bind(7, m.updated_at)
        .bind(8, m.id)
        .run();
}

int64_t menu_version(Connection& conn, const std::string& restaurant_id) {
    auto& s = conn.prepare("SELECT menu_version FROM restaurants WHERE id = ?");
    s.bind(1, restaurant_id);
    // Answers -1 when no restaurant has this id, so a caller can tell a missing restaurant from
    // any stored version.
    const int64_t v = s.step() ? s.integer(0) : -1;
    s.run();
    return v;
}

int64_t delete_menu_item(Connection& conn, const std::string& restaurant_id, const std::string& id,
                         const std::string& now) {
    // ?1 is used twice so deleted_at and updated_at get the same instant; the deleted_at IS NULL
    // test makes a repeated delete change nothing.
    conn.prepare("UPDATE menu_items SET deleted_at = ?1, updated_at = ?1 "
                 "WHERE id = ?2 AND restaurant_id = ?3 AND deleted_at IS NULL")
        .bind(1, now)
        .bind(2, id)
        .bind(3, restaurant_id)
        .run();
    // The count from the UPDATE just run: 0 for an unknown item, one of another restaurant, or one
    // already deleted.
    return conn.changes();
}

} // namespace plovani::db
