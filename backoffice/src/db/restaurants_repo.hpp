/*
 * Declares the restaurant row and the functions that read, write, delete and number bills for it.
 */
#pragma once
#include "db/connection.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace plovani::db {

struct RestaurantRow {
    std::string id;
    std::string name;
    std::string address;
    std::string phone;
    std::string gst_number;
    // No rate recorded; to_json writes null for it.
    std::optional<double> gst_percentage;
    std::string created_at;
    std::string updated_at;
};

nlohmann::json to_json(const RestaurantRow& r);

std::optional<RestaurantRow> find_restaurant(Connection& conn, const std::string& id);
std::vector<RestaurantRow> list_restaurants(Connection& conn);
void insert_restaurant(Connection& conn, const RestaurantRow& r);
void update_restaurant(Connection& conn, const RestaurantRow& r);
void delete_restaurant(Connection& conn, const std::string& id);
// The next bill number of the restaurant; call inside the order's write transaction.
int64_t take_bill_number(Connection& conn, const std::string& restaurant_id);

} // namespace plovani::db
