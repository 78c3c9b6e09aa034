/*
 * Reads and writes restaurant rows. kColumns fixes the column order that read() maps by index, so
 * the two change together. to_json writes the GST fields under both camelCase and snake_case keys.
 * take_bill_number hands out each restaurant's bill numbers from a counter kept on its row.
 */
#include "db/restaurants_repo.hpp"

namespace plovani::db {

namespace {
constexpr const char* kColumns =
    "id, name, address, phone, gst_number, gst_percentage, created_at, updated_at";

RestaurantRow read(const Statement& s) {
    return {s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.optional_number(5),
            s.text(6), s.text(7)};
}
} // namespace

nlohmann::json to_json(const RestaurantRow& r) {
    // An unset rate is written as JSON null under both keys.
    const nlohmann::json rate = r.gst_percentage ? nlohmann::json(*r.gst_percentage) : nullptr;
    return {{"id", r.id},
            {"name", r.name},
            {"address", r.address},
            {"phone", r.phone},
            {"gstNumber", r.gst_number},
            {"gst_number", r.gst_number},
            {"gstPercentage", rate},
            {"gst_percentage", rate},
            {"createdAt", r.created_at},
            {"updatedAt", r.updated_at}};
}

std::optional<RestaurantRow> find_restaurant(Connection& conn, const std::string& id) {
    auto& s = conn.prepare(std::string("SELECT ") + kColumns + " FROM restaurants WHERE id = ?");
    s.bind(1, id);
    if (!s.step())
        return std::nullopt;
    auto row = read(s);
    s.run();
    return row;
}

std::vector<RestaurantRow> list_restaurants(Connection& conn) {
    auto& s = conn.prepare(std::string("SELECT ") + kColumns +
                           " FROM restaurants ORDER BY created_at, id");
    return all_rows(s, read);
}

void insert_restaurant(Connection& conn, const RestaurantRow& r) {
    conn.prepare("INSERT INTO restaurants (id, name, address, phone, gst_number, gst_percentage, "
                 "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, r.id)
        .bind(2, r.name)
        .bind(3, r.address)
        .bind(4, r.phone)
        .bind(5, r.gst_number)
        .bind(6, r.gst_percentage)
        .bind(7, r.created_at)
        .bind(8, r.updated_at)
        .run();
}

void update_restaurant(Connection& conn, const RestaurantRow& r) {
    conn.prepare("UPDATE restaurants SET name = ?, address = ?, phone = ?, gst_number = ?, "
                 "gst_percentage = ?, updated_at = ? WHERE id = ?")
        .bind(1, r.name)
        .bind(2, r.address)
        .bind(3, r.phone)
        .bind(4, r.gst_number)
        .bind(5, r.gst_percentage)
        .bind(6, r.updated_at)
        .bind(7, r.id)
        .run();
}

void delete_restaurant(Connection& conn, const std::string& id) {
    // Tables point at orders and orders at tables; cut that loop before the cascade runs.
    conn.prepare("UPDATE dining_tables SET current_order_id = NULL WHERE restaurant_id = ?")
        .bind(1, id)
        .run();
    conn.prepare("DELETE FROM restaurants WHERE id = ?").bind(1, id).run();
}

// One statement bumps the counter and returns its earlier value, so reading and bumping cannot be
// split. A counter at 7 hands out 7 and leaves 8. When no row has that id there is no row to step
// to, and DbError is thrown.
int64_t take_bill_number(Connection& conn, const std::string& restaurant_id) {
    auto& s = conn.prepare("UPDATE restaurants SET next_bill_number = next_bill_number + 1 "
                           "WHERE id = ? RETURNING next_bill_number - 1");
    s.bind(1, restaurant_id);
    if (!s.step())
        throw DbError("restaurant vanished while numbering a bill");
    const int64_t n = s.integer(0);
    s.run();
    return n;
}

} // namespace plovani::db
