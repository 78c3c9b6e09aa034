/*
 * Loads the rows that reports are computed from, with SQL through the connection. The orders query
 * fills the result list and, when lines are wanted, a map from order id to that order's position
 * in the list. The lines query then reuses the same filter text and the same three bound values,
 * so it covers the same orders, and each line is attached to its order through the map. Restaurant
 * sales and the table count are single aggregate queries.
 */
#include "db/report_rows.hpp"

#include "util/time.hpp"

#include <unordered_map>

namespace plovani::db {

namespace {
// An unparsable time becomes the clock's epoch instead of failing the whole report.
reports::TimePoint to_point(const std::string& iso) {
    auto t = parse_iso_utc(iso);
    return std::chrono::time_point_cast<std::chrono::milliseconds>(t.value_or(Clock::time_point{}));
}
} // namespace

std::vector<reports::ReportOrder> load_report_orders(Connection& conn,
                                                     const std::string& restaurant_id,
                                                     const std::optional<reports::TimeSpan>& span,
                                                     WithItems with_items) {
    // Bounds are always bound, so the (restaurant_id, created_at) index serves every call;
    // "" and "~" enclose every ISO time.
    const std::string from = span ? reports::iso_utc(span->begin) : "";
    const std::string to = span ? reports::iso_utc(span->end) : "~";
    // Numbered parameters let this one filter text serve both queries with the same bindings.
    constexpr const char* filter =
        " WHERE o.restaurant_id = ?1 AND o.created_at >= ?2 AND o.created_at < ?3";
    auto& orders = conn.prepare(std::string("SELECT o.id, o.restaurant_id, o.table_number, "
                                            "o.status, o.final_amount, o.total_amount, "
                                            "o.created_at FROM orders o") +
                                filter + " ORDER BY o.created_at, o.bill_number");
    orders.bind(1, restaurant_id).bind(2, from).bind(3, to);
    std::vector<reports::ReportOrder> out;
    // Filled only when lines are loaded; with WithItems::no it stays empty and is never read.
    std::unordered_map<std::string, size_t> index;
    while (orders.step()) {
        reports::ReportOrder o;
        o.id = orders.text(0);
        o.restaurant_id = orders.text(1);
        o.table_number = orders.text(2);
        o.status = orders.text(3);
        o.final_amount = orders.number(4);
        o.total_amount = orders.number(5);
        o.created_at = to_point(orders.text(6));
        if (with_items == WithItems::yes)
            index.emplace(o.id, out.size());
        out.push_back(std::move(o));
    }
    if (with_items == WithItems::no)
        return out;
    // Joining orders lets the lines be filtered by their order's restaurant and time; sorting by
    // order_id and position appends each order's lines in their stored order.
    auto& items = conn.prepare(std::string("SELECT i.order_id, i.category_name, i.quantity, "
                                           "i.price FROM order_items i JOIN orders o ON "
                                           "o.id = i.order_id") +
                               filter + " ORDER BY i.order_id, i.position");
    items.bind(1, restaurant_id).bind(2, from).bind(3, to);
    while (items.step()) {
        auto it = index.find(items.text(0));
        // A line whose order is not in the loaded list is skipped.
        if (it == index.end())
            continue;
        // The quantity is narrowed to int.
        out[it->second].items.push_back(
            {items.text(1), static_cast<int>(items.integer(2)), items.number(3)});
    }
    return out;
}

std::vector<reports::RestaurantSales> load_restaurant_sales(Connection& conn,
                                                            const reports::TimeSpan& span) {
    // The time and status conditions sit in the ON clause, so a restaurant without matching orders
    // still gets a row, with TOTAL giving 0.0 and COUNT(o.id) giving 0. Placed in WHERE, they
    // would drop such restaurants.
    auto& s =
        conn.prepare("SELECT r.id, r.name, TOTAL(o.final_amount), COUNT(o.id) FROM restaurants r "
                     "LEFT JOIN orders o ON o.restaurant_id = r.id AND o.created_at >= ?1 AND "
                     "o.created_at < ?2 AND o.status = 'COMPLETED' "
                     "GROUP BY r.id ORDER BY r.created_at, r.id");
    s.bind(1, reports::iso_utc(span.begin)).bind(2, reports::iso_utc(span.end));
    return all_rows(s, [](const Statement& row) {
        return reports::RestaurantSales{row.text(0), row.text(1), row.number(2), row.integer(3)};
    });
}

int count_tables(Connection& conn, const std::string& restaurant_id) {
    auto& s = conn.prepare("SELECT COUNT(*) FROM dining_tables WHERE restaurant_id = ?");
    s.bind(1, restaurant_id);
    // COUNT(*) always yields one row, so the result of step is not checked.
    s.step();
    const int n = static_cast<int>(s.integer(0));
    s.run();
    return n;
}

} // namespace plovani::db
