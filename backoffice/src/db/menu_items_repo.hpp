#pragma once
#include "db/connection.hpp"
#include "db/record_ids.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace plovani::db {

struct MenuItemRow {
    std::string id;
    std::string restaurant_id;
    std::string category_id;
    std::string category_name;
    std::string name;
    double price = 0;
    std::string image;
    std::string description;
    bool is_available = true;
    std::string created_at;
    std::string updated_at;
};

nlohmann::json to_json(const MenuItemRow& m);

std::optional<MenuItemRow> find_menu_item(Connection& conn, const std::string& id,
                                          Deleted deleted = Deleted::Excluded);
// The restaurant's item by its service id or client id (see record_ids.hpp).
std::optional<MenuItemRow> resolve_menu_item(Connection& conn,
                                             const std::optional<std::string>& restaurant_id,
                                             const std::string& id,
                                             Deleted deleted = Deleted::Excluded);
std::vector<MenuItemRow> list_menu_items(Connection& conn, const std::string& restaurant_id,
                                         const std::optional<std::string>& category_id);
void insert_menu_item(Connection& conn, const MenuItemRow& m,
                      const std::optional<std::string>& client_id);
void update_menu_item(Connection& conn, const MenuItemRow& m);
// Moves with every change to the restaurant's menu items or their categories.
int64_t menu_version(Connection& conn, const std::string& restaurant_id);
// Marks a live item of the restaurant deleted; answers how many were.
int64_t delete_menu_item(Connection& conn, const std::string& restaurant_id, const std::string& id,
                         const std::string& now);

} // namespace plovani::db
