#include "db/coupons_repo.hpp"

namespace plovani::db {

namespace {
#define COUPON_COLUMNS                                                                             \
    "id, restaurant_id, code, discount_percentage, is_active, created_at, updated_at"

CouponRow read(const Statement& s) {
    return {s.text(0), s.text(1), s.text(2), s.number(3), s.integer(4) != 0, s.text(5), s.text(6)};
}

} // namespace

nlohmann::json to_json(const CouponRow& c) {
    return {{"id", c.id},
            {"code", c.code},
            {"discountPercentage", c.discount_percentage},
            {"restaurantId", c.restaurant_id},
            {"isActive", c.is_active},
            {"createdAt", c.created_at},
            {"updatedAt", c.updated_at}};
}

std::optional<CouponRow> find_coupon(Connection& conn, const std::string& id) {
    auto& s = conn.prepare("SELECT " COUPON_COLUMNS " FROM coupons WHERE id = ?");
    s.bind(1, id);
    return first_row(s, read);
}

std::optional<CouponRow> find_coupon_by_client_id(Connection& conn,
                                                  const std::string& restaurant_id,
                                                  const std::string& client_id) {
    auto& s = conn.prepare("SELECT " COUPON_COLUMNS
                           " FROM coupons WHERE restaurant_id = ? AND client_id = ?");
    s.bind(1, restaurant_id).bind(2, client_id);
    return first_row(s, read);
}

std::optional<CouponRow> find_coupon_by_code(Connection& conn, const std::string& restaurant_id,
                                             const std::string& code) {
    auto& s =
        conn.prepare("SELECT " COUPON_COLUMNS " FROM coupons WHERE restaurant_id = ? AND code = ?");
    s.bind(1, restaurant_id).bind(2, code);
    return first_row(s, read);
}

std::vector<CouponRow> list_coupons(Connection& conn, const std::string& restaurant_id) {
    // Newest first, as the coupon screen puts a new coupon at the front.
    auto& s = conn.prepare("SELECT " COUPON_COLUMNS " FROM coupons WHERE restaurant_id = ? "
                           "ORDER BY created_at DESC, rowid DESC");
    s.bind(1, restaurant_id);
    return all_rows(s, read);
}

void insert_coupon(Connection& conn, const CouponRow& c,
                   const std::optional<std::string>& client_id) {
    conn.prepare("INSERT INTO coupons (" COUPON_COLUMNS ", client_id) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, c.id)
        .bind(2, c.restaurant_id)
        .bind(3, c.code)
        .bind(4, c.discount_percentage)
        .bind(5, c.is_active)
        .bind(6, c.created_at)
        .bind(7, c.updated_at)
        .bind(8, client_id)
        .run();
}

void delete_coupon(Connection& conn, const std::string& id) {
    conn.prepare("DELETE FROM coupons WHERE id = ?").bind(1, id).run();
}

} // namespace plovani::db
