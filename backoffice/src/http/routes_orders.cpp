#include "db/orders_repo.hpp"
#include "domain/reports.hpp"
#include "floor/orders.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/own_records.hpp"
#include "http/routes.hpp"
#include "util/time.hpp"

namespace plovani::http {

namespace {

const std::initializer_list<Role> kFloorRoles = {Role::Admin, Role::Staff};

json optional_body(const Request& req) {
    return req.body.empty() ? json::object() : parse_object_body(req);
}

// The order as stored once the writer is done with it, read off the writer as any later read
// would be.
Reply order_reply(int status, Call& c, const std::string& id) {
    auto order = db::order_json(c.conn, id);
    if (!order)
        throw not_found("Order not found");
    return {status, std::move(*order)};
}

Reply place_order(Call& c) {
    require_role(c.who(), kFloorRoles);
    const auto request = floor::read_order_request(parse_object_body(c.req));
    const std::string rid = scope_restaurant(c.conn, c.who(), request.restaurant_id.value_or(""));
    const auto placed = c.write([&](Call& w) { return floor::place_order(w.conn, rid, request); });
    return order_reply(placed.status, c, placed.order_id);
}

// The inclusive dates of the filter, counted like every sales figure.
std::pair<std::optional<std::string>, std::optional<std::string>> date_range(const Call& c) {
    std::optional<std::chrono::year_month_day> first, last;
    if (const auto start = query(c.req, "startDate"); !start.empty()) {
        first = parse_date(start);
        if (!first)
            throw bad_request("startDate must be a date like 2024-05-31");
    }
    if (const auto end = query(c.req, "endDate"); !end.empty()) {
        last = parse_date(end);
        if (!last)
            throw bad_request("endDate must be a date like 2024-05-31");
    }
    const auto range =
        reports::calendar_range(first, last, {std::chrono::minutes{c.config.utc_offset_minutes}});
    std::optional<std::string> from, to;
    if (range.begin)
        from = reports::iso_utc(*range.begin);
    if (range.end)
        to = reports::iso_utc(*range.end);
    return {from, to};
}

} // namespace

void register_order_routes(Router& r) {
    r.get(
        "/api/orders", Access::SignedIn,
        [](Call& c) -> Reply {
            require_role(c.who(), {Role::Admin, Role::SuperAdmin});
            const std::string rid = scope_restaurant(c.conn, c.who(), query(c.req, "restaurantId"));
            const auto [from, to] = date_range(c);
            return {200, db::list_orders_json(c.conn, rid, from, to)};
        },
        Lane::Pool);

    r.post("/api/orders", Access::SignedIn, place_order);

    r.get(std::string("/api/orders/") + kId, Access::SignedIn, [](Call& c) -> Reply {
        require_floor(c.who());
        const auto order = own_order(c, c.param(1));
        return {200, *db::order_json(c.conn, order.id)};
    });

    r.post(std::string("/api/orders/") + kId + "/complete-payment", Access::SignedIn,
           [](Call& c) -> Reply {
               require_role(c.who(), kFloorRoles);
               const auto payment = floor::read_payment_request(optional_body(c.req));
               std::optional<floor::BillQuantities> bill;
               if (payment.billed_items) {
                   bill = floor::bill_quantities(c.conn, own_order(c, c.param(1)).restaurant_id,
                                                 *payment.billed_items);
               }
               const std::string id = c.write([&](Call& w) {
                   return floor::complete_order(w.conn, own_order(w, w.param(1)), payment, bill).id;
               });
               return order_reply(200, c, id);
           });

    r.post(std::string("/api/orders/") + kId + "/transfer", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), kFloorRoles);
        const json body = parse_object_body(c.req);
        const std::string target_id = require_text(body, "newTableId");
        const std::string id = c.write([&](Call& w) {
            const auto order = own_order(w, w.param(1));
            const auto target = db::resolve_table(w.conn, order.restaurant_id, target_id);
            if (!target)
                throw not_found("Table not found");
            return floor::transfer_order(w.conn, order, *target).id;
        });
        return order_reply(200, c, id);
    });

    r.patch(std::string("/api/orders/") + kId + "/status", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), kFloorRoles);
        const json body = parse_object_body(c.req);
        const std::string status = require_text(body, "status");
        if (status != "PENDING" && status != "COMPLETED") {
            throw bad_request("status must be PENDING or COMPLETED");
        }
        const std::string id = c.write([&](Call& w) {
            const auto order = own_order(w, w.param(1));
            if (status == "PENDING" && order.status == "COMPLETED") {
                throw conflict("A paid order cannot be reopened");
            }
            if (status == "COMPLETED")
                floor::complete_order(w.conn, order, {});
            return order.id;
        });
        return order_reply(200, c, id);
    });
}

} // namespace plovani::http
