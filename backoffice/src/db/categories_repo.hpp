#pragma once
#include "db/connection.hpp"
#include "db/record_ids.hpp"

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

// The restaurant's category by its service id or client id (see record_ids.hpp).
std::optional<CategoryRow> resolve_category(Connection& conn,
                                            const std::optional<std::string>& restaurant_id,
                                            const std::string& id,
                                            Deleted deleted = Deleted::Excluded);
std::vector<CategoryRow> list_categories(Connection& conn, const std::string& restaurant_id);
void insert_category(Connection& conn, const CategoryRow& c,
                     const std::optional<std::string>& client_id);
// Marks the category and its live menu items deleted.
void delete_category(Connection& conn, const std::string& id, const std::string& now);

} // namespace plovani::db
