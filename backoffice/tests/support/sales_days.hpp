/*
 * Groups completed orders by local calendar day and builds one DaySales per day from them:
 * revenue, order count, revenue per local hour and line totals per category. The std::map keys
 * keep days, and category names within each day, in ascending order.
 */
#pragma once
// The daily summary recomputed from whole orders, the plain way: what the kept summary must hold.
#include "domain/reports.hpp"

#include <map>
#include <span>
#include <vector>

namespace plovani::testing {

inline std::vector<reports::DaySales> sales_days_of(std::span<const reports::ReportOrder> orders,
                                                    reports::Zone zone) {
    using namespace std::chrono;
    std::map<sys_days, reports::DaySales> by_day;
    std::map<sys_days, std::map<std::string, double>> categories;
    for (const auto& order : orders) {
        // Orders in any other status are left out of every total.
        if (order.status != "COMPLETED")
            continue;
        const auto local = order.created_at + zone.utc_offset;
        // Days are cut at local midnight. An order at 23:30 UTC with a +5:30 offset counts at
        // 05:00 on the next day, in hour 5.
        const sys_days date = floor<days>(local);
        auto& row = by_day[date];
        row.day = date;
        row.revenue += order.final_amount;
        ++row.orders;
        row.hours[static_cast<size_t>(floor<hours>(local - date).count())] += order.final_amount;
        for (const auto& item : order.items)
            categories[date][item.category_name] += item.price * item.quantity;
    }
    std::vector<reports::DaySales> out;
    for (auto& [date, row] : by_day) {
        // Category totals are copied out in name order, as the inner map keeps them.
        row.categories.assign(categories[date].begin(), categories[date].end());
        out.push_back(row);
    }
    return out;
}

} // namespace plovani::testing
