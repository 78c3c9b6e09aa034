#pragma once
#include "db/connection.hpp"
#include "db/record_ids.hpp"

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

// The restaurant's coupon by its service id or client id (see record_ids.hpp).
std::optional<CouponRow> resolve_coupon(Connection& conn,
                                        const std::optional<std::string>& restaurant_id,
                                        const std::string& id, Deleted deleted = Deleted::Excluded);
// The live coupon of that code; with Deleted::Included, else the one deleted last.
std::optional<CouponRow> find_coupon_by_code(Connection& conn, const std::string& restaurant_id,
                                             const std::string& code,
                                             Deleted deleted = Deleted::Excluded);
std::vector<CouponRow> list_coupons(Connection& conn, const std::string& restaurant_id);
void insert_coupon(Connection& conn, const CouponRow& c,
                   const std::optional<std::string>& client_id);
// Marks the coupon deleted, which frees its code.
void delete_coupon(Connection& conn, const std::string& id, const std::string& now);

} // namespace plovani::db
