#pragma once
#include "db/connection.hpp"
#include "db/record_ids.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace plovani::db {

struct TableRow {
    std::string id;
    std::string restaurant_id;
    std::string number;
    int64_t capacity = 0;
    std::string status;
    std::optional<std::string> current_order_id;
    std::string created_at;
    std::string updated_at;
};

nlohmann::json to_json(const TableRow& t);

std::optional<TableRow> find_table(Connection& conn, const std::string& id);
// The restaurant's table by its service id or client id (see record_ids.hpp).
std::optional<TableRow> resolve_table(Connection& conn,
                                      const std::optional<std::string>& restaurant_id,
                                      const std::string& id);
std::vector<TableRow> list_tables(Connection& conn, const std::string& restaurant_id);
void insert_table(Connection& conn, const TableRow& t, const std::optional<std::string>& client_id);
void update_table(Connection& conn, const TableRow& t);
// OCCUPIED with the order, or EMPTY without one.
void set_table_order(Connection& conn, const std::string& table_id,
                     const std::optional<std::string>& order_id, const std::string& now);
// Removes the table for good, keeping its ids as removed.
void delete_table(Connection& conn, const std::string& id, const std::string& now);
// Whether the restaurant removed a table named so (its service id or client id).
bool table_was_deleted(Connection& conn, const std::optional<std::string>& restaurant_id,
                       const std::string& id);

} // namespace plovani::db
