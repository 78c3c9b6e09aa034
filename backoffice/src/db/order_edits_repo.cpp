/*
 * Stores and reads back, per order and edit id, how much each line of an edit changed a quantity;
 * remember_edit replaces the whole set that remembered_edit later returns.
 */
#include "db/order_edits_repo.hpp"

namespace plovani::db {

EditQuantities remembered_edit(Connection& conn, const std::string& order_id,
                               const std::string& edit_id) {
    auto& s = conn.prepare("SELECT menu_item_id, price_paise, quantity FROM order_edits "
                           "WHERE order_id = ? AND edit_id = ?");
    s.bind(1, order_id).bind(2, edit_id);
    EditQuantities out;
    // A NULL price reads as nullopt, so one menu item with and without a unit price gives two
    // separate keys.
    while (s.step())
        out[{s.text(0), s.is_null(1) ? std::nullopt : std::optional<int64_t>(s.integer(1))}] =
            s.integer(2);
    return out;
}

void remember_edit(Connection& conn, const std::string& order_id, const std::string& edit_id,
                   const EditQuantities& difference) {
    // Deleting first makes the stored set equal to the new difference instead of merging with the
    // old one.
    conn.prepare("DELETE FROM order_edits WHERE order_id = ? AND edit_id = ?")
        .bind(1, order_id)
        .bind(2, edit_id)
        .run();
    // Keeps iterators to the nonzero entries only, so for {A: +2, B: 0} just A gets a row.
    std::vector<EditQuantities::const_iterator> kept;
    for (auto at = difference.begin(); at != difference.end(); ++at) {
        if (at->second != 0)
            kept.push_back(at);
    }
    // Inserts the kept entries as rows of five parameters each, bound starting at the parameter
    // number run_for_rows passes.
    run_for_rows(conn,
                 "INSERT INTO order_edits (order_id, edit_id, menu_item_id, price_paise, "
                 "quantity) VALUES ",
                 "(?,?,?,?,?)", 5, "", kept.size(), [&](Statement& s, int first, size_t k) {
                     const auto& [line, quantity] = *kept[k];
                     s.bind(first, order_id)
                         .bind(first + 1, edit_id)
                         .bind(first + 2, line.menu_item_id)
                         .bind(first + 3, line.price_paise)
                         .bind(first + 4, quantity);
                 });
}

} // namespace plovani::db
