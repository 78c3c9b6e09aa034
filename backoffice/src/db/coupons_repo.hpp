#pragma once
#include "db/connection.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace plovani::db {

struct CouponRow {
    std::string id;
    std::string restaurant_id;
    std::string code;
    double discount_percentage = 0;
    bool is_active = true;
    std::string created_at;
    std::string updated_at;
};

nlohmann::json to_json(const CouponRow& c);

std::optional<CouponRow> find_coupon(Connection& conn, const std::string& id);
std::optional<CouponRow> find_coupon_by_client_id(Connection& conn,
                                                  const std::string& restaurant_id,
                                                  const std::string& client_id);
std::optional<CouponRow> find_coupon_by_code(Connection& conn, const std::string& restaurant_id,
                                             const std::string& code);
std::vector<CouponRow> list_coupons(Connection& conn, const std::string& restaurant_id);
void insert_coupon(Connection& conn, const CouponRow& c,
                   const std::optional<std::string>& client_id);
void delete_coupon(Connection& conn, const std::string& id);

} // namespace plovani::db
