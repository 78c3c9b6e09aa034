/*
 * Reads and writes the coupons table: rows map to CouponRow through read, to_json renders them,
 * and deletion stamps deleted_at instead of removing the row. Besides lookup by service id or
 * client id, a coupon can be found by its code, which prefers the live row over deleted ones.
 */
#include "db/coupons_repo.hpp"

namespace plovani::db {

namespace {
#define COUPON_COLUMNS                                                                             \
    "id, restaurant_id, code, discount_percentage, is_active, created_at, updated_at"

CouponRow read(const Statement& s) {
    // is_active is stored as an integer, and any nonzero value reads as true. insert_coupon writes
    // it back as 1 or 0.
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

std::optional<CouponRow> resolve_coupon(Connection& conn,
                                        const std::optional<std::string>& restaurant_id,
                                        const std::string& id, Deleted deleted) {
    // With Included bound as 1, the deleted_at test passes for every row.
    const bool also_deleted = deleted == Deleted::Included;
    return resolve_record(
        restaurant_id, id,
        [&](const std::string& i) {
            auto& s = conn.prepare("SELECT " COUPON_COLUMNS " FROM coupons "
                                   "WHERE id = ?1 AND (?2 OR deleted_at IS NULL)");
            s.bind(1, i).bind(2, also_deleted);
            return first_row(s, read);
        },
        [&](const std::string& rid, const std::string& client_id) {
            auto& s = conn.prepare("SELECT " COUPON_COLUMNS " FROM coupons "
                                   "WHERE restaurant_id = ?1 AND client_id = ?2 "
                                   "AND (?3 OR deleted_at IS NULL)");
            s.bind(1, rid).bind(2, client_id).bind(3, also_deleted);
            return first_row(s, read);
        });
}

std::optional<CouponRow> find_coupon_by_code(Connection& conn, const std::string& restaurant_id,
                                             const std::string& code, Deleted deleted) {
    // The ORDER BY puts a live row first, since false sorts before true, then deleted rows by
    // newest stamp; LIMIT 1 keeps that one. With Excluded only live rows pass, so at most the live
    // one comes back.
    auto& s = conn.prepare("SELECT " COUPON_COLUMNS " FROM coupons "
                           "WHERE restaurant_id = ?1 AND code = ?2 "
                           "AND (?3 OR deleted_at IS NULL) "
                           "ORDER BY deleted_at IS NOT NULL, deleted_at DESC LIMIT 1");
    s.bind(1, restaurant_id).bind(2, code).bind(3, deleted == Deleted::Included);
    return first_row(s, read);
}

std::vector<CouponRow> list_coupons(Connection& conn, const std::string& restaurant_id) {
    // Newest first, as the coupon screen puts a new coupon at the front.
    auto& s = conn.prepare("SELECT " COUPON_COLUMNS " FROM coupons WHERE restaurant_id = ? "
                           "AND deleted_at IS NULL ORDER BY created_at DESC, rowid DESC");
    s.bind(1, restaurant_id);
    return all_rows(s, read);
}

void insert_coupon(Connection& conn, const CouponRow& c,
                   const std::optional<std::string>& client_id) {
    // Eight parameters: the seven columns in COUPON_COLUMNS order, then client_id, which is bound
    // as NULL when absent.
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

// The row stays, so resolve_coupon and find_coupon_by_code with Deleted::Included can still reach
// it. deleted_at and updated_at get the same now.
void delete_coupon(Connection& conn, const std::string& id, const std::string& now) {
    conn.prepare("UPDATE coupons SET deleted_at = ?1, updated_at = ?1 WHERE id = ?2")
        .bind(1, now)
        .bind(2, id)
        .run();
}

} // namespace plovani::db
