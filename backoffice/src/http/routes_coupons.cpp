/*
 * Registers the coupon endpoints: look up one active coupon by code, list a restaurant's coupons,
 * create one and delete one. The two reads take floor callers and scope them to a restaurant
 * through scope_restaurant. The two writes need an admin and run inside a WriteTransaction that is
 * committed only once every check has passed. Creation and deletion answer a repeated request the
 * way they answered the first, so a client whose reply was lost can safely send the same request
 * again.
 */
#include "db/coupons_repo.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/own_records.hpp"
#include "http/routes.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace plovani::http {

void register_coupon_routes(Router& r) {

    r.get("/api/coupons/validate", Access::SignedIn, [](Call& c) -> Reply {
        require_floor(c.who());
        const std::string rid = scope_restaurant(c.conn, c.who(), query(c.req, "restaurantId"));
        // Codes are trimmed and upper-cased both here and on creation, so " save10 " finds the
        // coupon stored as "SAVE10".
        const std::string code = to_upper(trim(query(c.req, "code")));
        if (code.empty())
            throw bad_request("Enter a coupon code");
        auto coupon = db::find_coupon_by_code(c.conn, rid, code);
        // A coupon that exists but is switched off gets the same 404 as an unknown code.
        if (!coupon || !coupon->is_active)
            throw not_found("Invalid or inactive coupon code");
        return {200, db::to_json(*coupon)};
    });

    r.get("/api/coupons", Access::SignedIn, [](Call& c) -> Reply {
        require_floor(c.who());
        const std::string rid = scope_restaurant(c.conn, c.who(), query(c.req, "restaurantId"));
        json out = json::array();
        for (const auto& coupon : db::list_coupons(c.conn, rid))
            out.push_back(db::to_json(coupon));
        return {200, std::move(out)};
    });

    r.post("/api/coupons", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin});
        const json body = parse_object_body(c.req);
        const std::string rid =
            scope_restaurant(c.conn, c.who(), optional_text(body, "restaurantId").value_or(""));
        const auto client_id = optional_text(body, "id");
        const std::string code = to_upper(trim(require_text(body, "code")));
        if (code.empty())
            throw bad_request("code is required");
        check_length(code, "code", 40);
        const double percent = require_number(body, "discountPercentage");
        // Both bounds are inclusive: 1 and 100 pass, while 0.5 or 150 are refused.
        if (percent < 1 || percent > 100) {
            throw bad_request("discountPercentage must be between 1 and 100");
        }
        db::WriteTransaction tx(c.conn);
        // A retried create that carries the same client id gets the stored coupon back with 200
        // instead of a conflict on its own code. Deleted rows count here, so a coupon deleted
        // after its first create is returned rather than made again.
        if (client_id) {
            if (auto cp = db::resolve_coupon(c.conn, rid, *client_id, db::Deleted::Included))
                return {200, db::to_json(*cp)};
        }
        // Runs after the client-id check, so a retry is never refused as a duplicate of itself.
        if (db::find_coupon_by_code(c.conn, rid, code)) {
            throw conflict("Coupon code " + code + " already exists");
        }
        const std::string now = iso_utc(Clock::now());
        // A new coupon starts active, with its created and updated times equal.
        db::CouponRow coupon{new_uuid(), rid, code, percent, true, now, now};
        db::insert_coupon(c.conn, coupon, client_id);
        tx.commit();
        return {201, db::to_json(coupon)};
    });

    r.del(std::string("/api/coupons/") + kId, Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin});
        // Built once, so a fresh deletion and a repeated one answer alike.
        const Reply deleted{200, {{"message", "Coupon deleted"}}};
        db::WriteTransaction tx(c.conn);
        // Scoped by the caller's own restaurant_id, not by any restaurant named in the request.
        const auto coupon = db::resolve_coupon(c.conn, c.who().restaurant_id, c.param(1));
        if (!coupon) {
            // Deleted before: a deletion sent again after its answer was lost answers as the first.
            own_coupon(c, c.param(1), db::Deleted::Included);
            return deleted;
        }
        db::delete_coupon(c.conn, coupon->id, iso_utc(Clock::now()));
        tx.commit();
        return deleted;
    });
}

} // namespace plovani::http
