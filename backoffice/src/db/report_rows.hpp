#pragma once
// Loads the rows the reporting records are computed from.
#include "db/connection.hpp"
#include "domain/reports.hpp"

#include <optional>
#include <string>
#include <vector>

namespace plovani::db {

enum class WithItems { no, yes };

// Orders of one restaurant created within the span (all of them without one), with their lines
// unless told otherwise.
std::vector<reports::ReportOrder> load_report_orders(Connection& conn,
                                                     const std::string& restaurant_id,
                                                     const std::optional<reports::TimeSpan>& span,
                                                     WithItems items = WithItems::yes);
// Every restaurant, in the list's order, with the revenue and count of its COMPLETED orders
// created within the span; summed by the database, so the network's orders never travel.
std::vector<reports::RestaurantSales> load_restaurant_sales(Connection& conn,
                                                            const reports::TimeSpan& span);
int count_tables(Connection& conn, const std::string& restaurant_id);

} // namespace plovani::db
