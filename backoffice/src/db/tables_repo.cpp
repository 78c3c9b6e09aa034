/*
 * Reads and writes dining tables. TABLE_COLUMNS fixes the column order that read() maps by index
 * and that insert_table binds by position. Tables are found by service id or by the restaurant's
 * client id through resolve_record. Deleting a table first copies its ids into deleted_tables, so
 * table_was_deleted can still answer for either id.
 */
#include "db/tables_repo.hpp"

namespace plovani::db {

namespace {
// A macro rather than a constant so it joins adjacent string literals at compile time.
#define TABLE_COLUMNS                                                                              \
    "id, restaurant_id, number, capacity, status, current_order_id, created_at, updated_at"

TableRow read(const Statement& s) {
    return {s.text(0), s.text(1),          s.text(2), s.integer(3),
            s.text(4), s.optional_text(5), s.text(6), s.text(7)};
}

} // namespace

// currentOrderId is null when the table holds no order.
nlohmann::json to_json(const TableRow& t) {
    return {{"id", t.id},
            {"number", t.number},
            {"capacity", t.capacity},
            {"restaurantId", t.restaurant_id},
            {"status", t.status},
            {"currentOrderId", t.current_order_id ? nlohmann::json(*t.current_order_id) : nullptr},
            {"createdAt", t.created_at},
            {"updatedAt", t.updated_at}};
}

std::optional<TableRow> find_table(Connection& conn, const std::string& id) {
    auto& s = conn.prepare("SELECT " TABLE_COLUMNS " FROM dining_tables WHERE id = ?");
    s.bind(1, id);
    return first_row(s, read);
}

std::optional<TableRow> resolve_table(Connection& conn,
                                      const std::optional<std::string>& restaurant_id,
                                      const std::string& id) {
    // The service id is tried first and is accepted only for the caller's restaurant, or for any
    // restaurant when none is given; otherwise the id is looked up as that restaurant's client id.
    return resolve_record(
        restaurant_id, id, [&](const std::string& i) { return find_table(conn, i); },
        [&](const std::string& rid, const std::string& client_id) {
            auto& s = conn.prepare("SELECT " TABLE_COLUMNS
                                   " FROM dining_tables WHERE restaurant_id = ? AND client_id = ?");
            s.bind(1, rid).bind(2, client_id);
            return first_row(s, read);
        });
}

std::vector<TableRow> list_tables(Connection& conn, const std::string& restaurant_id) {
    // rowid breaks ties between tables created at the same time, so the list order is stable.
    auto& s = conn.prepare("SELECT " TABLE_COLUMNS " FROM dining_tables WHERE restaurant_id = ? "
                           "ORDER BY created_at, rowid");
    s.bind(1, restaurant_id);
    return all_rows(s, read);
}

void insert_table(Connection& conn, const TableRow& t,
                  const std::optional<std::string>& client_id) {
    // client_id is the ninth column and parameter, after the macro's eight.
    conn.prepare("INSERT INTO dining_tables (" TABLE_COLUMNS ", client_id) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, t.id)
        .bind(2, t.restaurant_id)
        .bind(3, t.number)
        .bind(4, t.capacity)
        .bind(5, t.status)
        .bind(6, t.current_order_id)
        .bind(7, t.created_at)
        .bind(8, t.updated_at)
        .bind(9, client_id)
        .run();
}

void update_table(Connection& conn, const TableRow& t) {
    // Status and current order are not touched here; set_table_order changes them.
    conn.prepare("UPDATE dining_tables SET number = ?, capacity = ?, updated_at = ? WHERE id = ?")
        .bind(1, t.number)
        .bind(2, t.capacity)
        .bind(3, t.updated_at)
        .bind(4, t.id)
        .run();
}

void set_table_order(Connection& conn, const std::string& table_id,
                     const std::optional<std::string>& order_id, const std::string& now) {
    conn.prepare("UPDATE dining_tables SET status = ?, current_order_id = ?, updated_at = ? "
                 "WHERE id = ?")
        .bind(1, order_id ? "OCCUPIED" : "EMPTY")
        .bind(2, order_id)
        .bind(3, now)
        .bind(4, table_id)
        .run();
}

void delete_table(Connection& conn, const std::string& id, const std::string& now) {
    // The copy must run before the DELETE because it selects from the live row. An unknown id
    // copies nothing and deletes nothing. OR REPLACE turns a uniqueness conflict into a
    // replacement of the older row.
    conn.prepare("INSERT OR REPLACE INTO deleted_tables (id, restaurant_id, client_id, deleted_at) "
                 "SELECT id, restaurant_id, client_id, ?1 FROM dining_tables WHERE id = ?2")
        .bind(1, now)
        .bind(2, id)
        .run();
    conn.prepare("DELETE FROM dining_tables WHERE id = ?").bind(1, id).run();
}

bool table_was_deleted(Connection& conn, const std::optional<std::string>& restaurant_id,
                       const std::string& id) {
    // Carries restaurant_id so that resolve_record can check the owner of a row found by service
    // id.
    struct Removed {
        std::string restaurant_id;
    };
    const auto read_removed = [](const Statement& s) { return Removed{s.text(0)}; };
    return resolve_record(
               restaurant_id, id,
               [&](const std::string& i) {
                   auto& s = conn.prepare("SELECT restaurant_id FROM deleted_tables WHERE id = ?");
                   s.bind(1, i);
                   return first_row(s, read_removed);
               },
               [&](const std::string& rid, const std::string& client_id) {
                   // Only whether a row exists matters, so one row is enough.
                   auto& s = conn.prepare("SELECT restaurant_id FROM deleted_tables "
                                          "WHERE restaurant_id = ? AND client_id = ? LIMIT 1");
                   s.bind(1, rid).bind(2, client_id);
                   return first_row(s, read_removed);
               })
        .has_value();
}

} // namespace plovani::db
