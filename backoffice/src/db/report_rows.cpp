#include "db/report_rows.hpp"

#include "util/time.hpp"

#include <unordered_map>

namespace plovani::db {

namespace {
reports::TimePoint to_point(const std::string& iso) {
    auto t = parse_iso_utc(iso);
    return std::chrono::time_point_cast<std::chrono::milliseconds>(t.value_or(Clock::time_point{}));
}
} // namespace

std::vector<reports::ReportOrder>
load_report_orders(Connection& conn, const std::optional<std::string>& restaurant_id,
                   const std::optional<reports::TimeSpan>& span) {
    std::optional<std::string> from, to;
    if (span) {
        from = reports::iso_utc(span->begin);
        to = reports::iso_utc(span->end);
    }
    constexpr const char* filter = " WHERE (?1 IS NULL OR o.restaurant_id = ?1) "
                                   "AND (?2 IS NULL OR o.created_at >= ?2) "
                                   "AND (?3 IS NULL OR o.created_at < ?3)";
    auto& orders = conn.prepare(std::string("SELECT o.id, o.restaurant_id, o.table_number, "
                                            "o.status, o.final_amount, o.total_amount, "
                                            "o.created_at FROM orders o") +
                                filter + " ORDER BY o.created_at, o.bill_number");
    orders.bind(1, restaurant_id).bind(2, from).bind(3, to);
    std::vector<reports::ReportOrder> out;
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
        index.emplace(o.id, out.size());
        out.push_back(std::move(o));
    }
    auto& items = conn.prepare(std::string("SELECT i.order_id, i.category_name, i.quantity, "
                                           "i.price FROM order_items i JOIN orders o ON "
                                           "o.id = i.order_id") +
                               filter + " ORDER BY i.order_id, i.position");
    items.bind(1, restaurant_id).bind(2, from).bind(3, to);
    while (items.step()) {
        auto it = index.find(items.text(0));
        if (it == index.end())
            continue;
        out[it->second].items.push_back(
            {items.text(1), static_cast<int>(items.integer(2)), items.number(3)});
    }
    return out;
}

int count_tables(Connection& conn, const std::string& restaurant_id) {
    auto& s = conn.prepare("SELECT COUNT(*) FROM dining_tables WHERE restaurant_id = ?");
    s.bind(1, restaurant_id);
    s.step();
    const int n = static_cast<int>(s.integer(0));
    s.run();
    return n;
}

} // namespace plovani::db
