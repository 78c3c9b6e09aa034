#include "db/order_edits_repo.hpp"

namespace plovani::db {

EditQuantities remembered_edit(Connection& conn, const std::string& order_id,
                               const std::string& edit_id) {
    auto& s = conn.prepare("SELECT menu_item_id, price_paise, quantity FROM order_edits "
                           "WHERE order_id = ? AND edit_id = ?");
    s.bind(1, order_id).bind(2, edit_id);
    EditQuantities out;
    while (s.step())
        out[{s.text(0), s.is_null(1) ? std::nullopt : std::optional<int64_t>(s.integer(1))}] =
            s.integer(2);
    return out;
}

void remember_edit(Connection& conn, const std::string& order_id, const std::string& edit_id,
                   const EditQuantities& difference) {
    conn.prepare("DELETE FROM order_edits WHERE order_id = ? AND edit_id = ?")
        .bind(1, order_id)
        .bind(2, edit_id)
        .run();
    for (const auto& [line, quantity] : difference) {
        if (quantity == 0)
            continue;
        conn.prepare("INSERT INTO order_edits (order_id, edit_id, menu_item_id, price_paise, "
                     "quantity) VALUES (?, ?, ?, ?, ?)")
            .bind(1, order_id)
            .bind(2, edit_id)
            .bind(3, line.menu_item_id)
            .bind(4, line.price_paise)
            .bind(5, quantity)
            .run();
    }
}

} // namespace plovani::db
