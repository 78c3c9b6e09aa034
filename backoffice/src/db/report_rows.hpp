#pragma once
// Loads the rows the reporting records are computed from.
#include "db/connection.hpp"
#include "domain/reports.hpp"

#include <optional>
#include <string>
#include <vector>

namespace plovani::db {

// Orders with their lines, of one restaurant or of all, created within the span when given.
std::vector<reports::ReportOrder>
load_report_orders(Connection& conn, const std::optional<std::string>& restaurant_id,
                   const std::optional<reports::TimeSpan>& span);
int count_tables(Connection& conn, const std::string& restaurant_id);

} // namespace plovani::db
