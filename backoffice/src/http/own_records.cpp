/*
 * Looks up a record by id within the caller's restaurant and turns an empty result into a 404. The
 * restaurant id is always taken from the authenticated caller and never from the request, so a
 * route using these needs a signed-in caller.
 */
#include "http/own_records.hpp"

#include "http/api_error.hpp"

namespace plovani::http {

namespace {
// Throws not_found with "<what> not found" when the lookup found nothing; otherwise moves the row
// out.
template <class Row> Row found(std::optional<Row> row, const char* what) {
    if (!row)
        throw not_found(std::string(what) + " not found");
    return std::move(*row);
}
} // namespace

db::OrderRow own_order(Call& c, const std::string& id) {
    return found(db::resolve_order(c.conn, c.who().restaurant_id, id), "Order");
}

db::TableRow own_table(Call& c, const std::string& id) {
    return found(db::resolve_table(c.conn, c.who().restaurant_id, id), "Table");
}

db::CategoryRow own_category(Call& c, const std::string& id, db::Deleted deleted) {
    return found(db::resolve_category(c.conn, c.who().restaurant_id, id, deleted), "Category");
}

db::MenuItemRow own_menu_item(Call& c, const std::string& id, db::Deleted deleted) {
    return found(db::resolve_menu_item(c.conn, c.who().restaurant_id, id, deleted), "Menu item");
}

db::CouponRow own_coupon(Call& c, const std::string& id, db::Deleted deleted) {
    return found(db::resolve_coupon(c.conn, c.who().restaurant_id, id, deleted), "Coupon");
}

} // namespace plovani::http
