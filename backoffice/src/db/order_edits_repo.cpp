#include "db/order_edits_repo.hpp"

namespace plovani::db {

ItemQuantities remembered_edit(Connection& conn, const std::string& order_id,
                               const std::string& edit_id) {
    auto& s = conn.prepare(
        "SELECT menu_item_id, quantity FROM order_edits WHERE order_id = ? AND edit_id = ?");
    s.bind(1, order_id).bind(2, edit_id);
    ItemQuantities out;
    while (s.step())
        out[s.text(0)] = s.integer(1);
    return out;
}

void remember_edit(Connection& conn, const std::string& order_id, const std::string& edit_id,
                   const ItemQuantities& difference) {
    conn.prepare("DELETE FROM order_edits WHERE order_id = ? AND edit_id = ?")
        .bind(1, order_id)
        .bind(2, edit_id)
        .run();
    for (const auto& [item, quantity] : difference) {
        if (quantity == 0)
            continue;
        conn.prepare("INSERT INTO order_edits (order_id, edit_id, menu_item_id, quantity) "
                     "VALUES (?, ?, ?, ?)")
            .bind(1, order_id)
            .bind(2, edit_id)
            .bind(3, item)
            .bind(4, quantity)
            .run();
    }
}

} // namespace plovani::db
