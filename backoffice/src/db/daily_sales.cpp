/*
 * Maintains the per-restaurant daily sales summary. key_daily_sales_to rebuilds it when its stored
 * zone offset differs from the service's, and load_daily_sales turns its rows into
 * reports::DaySales. Summary rows hold days as YYYY-MM-DD text and hourly and category totals as
 * JSON, which the helpers below convert.
 */
#include "db/daily_sales.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace plovani::db {

namespace {

using namespace std::chrono;

// Sums that came back to nothing by subtraction keep a rounding rest.
double settled(double amount) {
    // For example, 0.1 + 0.2 - 0.3 leaves about 5.5e-17, which reads as 0. Anything smaller than
    // 1e-6 in size counts as zero.
    return std::abs(amount) < 1e-6 ? 0 : amount;
}

std::string date_text(sys_days day) {
    const year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

sys_days parse_date(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    // Reads the YYYY-MM-DD text that date_text writes.
    std::sscanf(text.c_str(), "%d-%u-%u", &y, &m, &d);
    return sys_days{year{y} / month{m} / day{d}};
}

std::string unhex(std::string_view hex) {
    std::string out;
    // Each byte comes from two hex digits, with upper case letters only, and a trailing odd digit
    // is dropped. For example, 4D gives 4 * 16 + 13 = 77.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
        out.push_back(static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    }
    return out;
}

} // namespace

bool key_daily_sales_to(Connection& conn, reports::Zone zone) {
    const int64_t wanted = zone.utc_offset.count();
    WriteTransaction tx(conn);
    auto& keyed = conn.prepare("SELECT utc_offset_minutes FROM daily_sales_zone");
    keyed.step();
    // This assumes daily_sales_zone holds a row; run() then finishes the statement.
    const int64_t current = keyed.integer(0);
    keyed.run();
    // Returning here leaves tx uncommitted, so its destructor rolls back a transaction that wrote
    // nothing.
    if (current == wanted)
        return false;
    // This must come before the inserts below, because their subqueries read the offset from this
    // table. With an offset of 330, for example, they group by times shifted by '330 minutes'.
    conn.prepare("UPDATE daily_sales_zone SET utc_offset_minutes = ?").bind(1, wanted).run();
    conn.exec("DELETE FROM daily_sales");
    // Grouped by local hour and by local day and category, so the triggers' work is per group,
    // not per order.
    conn.exec(R"sql(
        INSERT INTO daily_sales_change
            SELECT restaurant_id, MIN(created_at), TOTAL(final_amount), COUNT(*), NULL, 0
            FROM orders WHERE status = 'COMPLETED'
            GROUP BY restaurant_id, strftime('%Y-%m-%d %H', created_at,
                (SELECT utc_offset_minutes || ' minutes' FROM daily_sales_zone));
        INSERT INTO daily_sales_change
            SELECT o.restaurant_id, MIN(o.created_at), 0, 0, i.category_name,
                   TOTAL(i.price * i.quantity)
            FROM order_items i JOIN orders o ON o.id = i.order_id WHERE o.status = 'COMPLETED'
            GROUP BY o.restaurant_id, date(o.created_at,
                (SELECT utc_offset_minutes || ' minutes' FROM daily_sales_zone)), i.category_name;
    )sql");
    tx.commit();
    return true;
}

std::vector<reports::DaySales> load_daily_sales(Connection& conn, const std::string& restaurant_id,
                                                const reports::DayRange& days) {
    auto& s = conn.prepare("SELECT day, revenue, orders, hours, categories FROM daily_sales "
                           "WHERE restaurant_id = ? AND day >= ? AND day <= ? ORDER BY day");
    s.bind(1, restaurant_id).bind(2, date_text(days.first)).bind(3, date_text(days.last));
    std::vector<reports::DaySales> out;
    while (s.step()) {
        reports::DaySales row;
        row.day = parse_date(s.text(0));
        row.revenue = settled(s.number(1));
        row.orders = s.integer(2);
        const auto hours = nlohmann::json::parse(s.text(3));
        // Hours beyond the fixed size of row.hours are ignored, and missing ones keep their
        // default.
        for (size_t h = 0; h < row.hours.size() && h < hours.size(); ++h)
            row.hours[h] = settled(hours[h].get<double>());
        const auto categories = nlohmann::json::parse(s.text(4));
        for (const auto& [key, amount] : categories.items()) {
            if (const double sales = settled(amount.get<double>()); sales != 0)
                row.categories.emplace_back(unhex(std::string_view(key).substr(1)), sales);
        }
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace plovani::db
