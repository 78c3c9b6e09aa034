#pragma once
#include "db/connection.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace plovani::db {

struct CategoryRow {
    std::string id;
    std::string restaurant_id;
    std::string name;
    std::string created_at;
    std::string updated_at;
};

nlohmann::json to_json(const CategoryRow& c);

std::optional<CategoryRow> find_category(Connection& conn, const std::string& id);
std::optional<CategoryRow> find_category_by_client_id(Connection& conn,
                                                      const std::string& restaurant_id,
                                                      const std::string& client_id);
std::vector<CategoryRow> list_categories(Connection& conn, const std::string& restaurant_id);
void insert_category(Connection& conn, const CategoryRow& c,
                     const std::optional<std::string>& client_id);
// Its menu items go with it.
void delete_category(Connection& conn, const std::string& id);

} // namespace plovani::db
