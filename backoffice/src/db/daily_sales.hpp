#pragma once
// The kept daily summary of paid orders (migration 006): its triggers keep it with every write to
// orders and their lines; this reads it and keys it to the service's zone.
#include "db/connection.hpp"
#include "domain/reports.hpp"

#include <string>
#include <vector>

namespace plovani::db {

// Rebuilds the summary from the stored orders when it is keyed to another zone than the
// service's; answers whether it did. Run before serving.
bool key_daily_sales_to(Connection& conn, reports::Zone zone);

// The restaurant's summary rows of the local days first to last, in date order.
std::vector<reports::DaySales> load_daily_sales(Connection& conn, const std::string& restaurant_id,
                                                const reports::DayRange& days);

} // namespace plovani::db
