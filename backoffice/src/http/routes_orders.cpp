#include "db/coupons_repo.hpp"
#include "db/menu_items_repo.hpp"
#include "db/orders_repo.hpp"
#include "db/restaurants_repo.hpp"
#include "db/tables_repo.hpp"
#include "domain/order_placement.hpp"
#include "domain/pricing.hpp"
#include "domain/reports.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace plovani::http {

namespace {

const std::initializer_list<Role> kFloorRoles = {Role::Admin, Role::Staff};

struct RequestedLine {
    std::string menu_item_id;
    int64_t quantity;
};

std::vector<RequestedLine> lines_from(const json& body) {
    auto items = body.find("items");
    if (items == body.end() || !items->is_array())
        throw bad_request("items must be a list");
    if (items->empty())
        throw bad_request("An order needs at least one item");
    std::vector<RequestedLine> out;
    for (const auto& item : *items) {
        if (!item.is_object())
            throw bad_request("Each item must be an object");
        const std::string id = require_text(item, "menuItemId");
        const int64_t quantity = require_integer(item, "quantity");
        if (quantity < 1 || quantity > 10000) {
            throw bad_request("quantity must be between 1 and 10000");
        }
        out.push_back({id, quantity});
    }
    return out;
}

// Lines priced from the service's own menu, with a snapshot of each item.
std::vector<db::OrderItemRow> price_lines(db::Connection& conn, const std::string& restaurant_id,
                                          const std::vector<RequestedLine>& lines) {
    std::vector<db::OrderItemRow> out;
    for (const auto& line : lines) {
        auto item = db::find_menu_item(conn, line.menu_item_id);
        if (!item || item->restaurant_id != restaurant_id) {
            throw bad_request("Menu item " + line.menu_item_id + " not found");
        }
        out.push_back({new_uuid(), item->id, item->name, item->image, item->category_name,
                       item->price, line.quantity});
    }
    return out;
}

// Amounts over all the order's lines, with the coupon and the restaurant's current rate.
void set_amounts(db::Connection& conn, db::OrderRow& order,
                 const std::vector<db::OrderItemRow>& all_lines, double coupon_percent) {
    std::vector<domain::PricedLine> priced;
    for (const auto& l : all_lines)
        priced.push_back({l.price, l.quantity});
    const auto rest = db::find_restaurant(conn, order.restaurant_id);
    const auto totals = domain::compute_order_totals(priced, coupon_percent,
                                                     rest ? rest->gst_percentage : std::nullopt);
    order.total_amount = totals.subtotal;
    order.discount_amount = totals.discount;
    order.tax_amount = totals.tax;
    order.final_amount = totals.total;
}

struct AppliedCoupon {
    std::optional<std::string> code;
    double percent = 0;
};

std::optional<AppliedCoupon> coupon_from(db::Connection& conn, const std::string& restaurant_id,
                                         const json& body) {
    auto raw = optional_text(body, "couponCode");
    if (!raw || trim(*raw).empty())
        return std::nullopt;
    const std::string code = to_upper(trim(*raw));
    auto coupon = db::find_coupon_by_code(conn, restaurant_id, code);
    if (!coupon || !coupon->is_active)
        throw bad_request("Coupon " + code + " is not valid");
    return AppliedCoupon{coupon->code, coupon->discount_percentage};
}

// The coupon an order already carries, read back from its own amounts when the coupon itself
// has gone since.
AppliedCoupon stored_coupon(db::Connection& conn, const db::OrderRow& order) {
    if (!order.coupon_code)
        return {};
    if (auto c = db::find_coupon_by_code(conn, order.restaurant_id, *order.coupon_code)) {
        return {order.coupon_code, c->discount_percentage};
    }
    const double percent =
        order.total_amount > 0 ? order.discount_amount / order.total_amount * 100 : 0;
    return {order.coupon_code, percent};
}

db::TableRow own_table(Call& c, const std::string& restaurant_id, const std::string& id) {
    auto t = db::find_table(c.conn, id);
    if (!t || t->restaurant_id != restaurant_id)
        throw not_found("Table not found");
    return *t;
}

db::OrderRow own_order(Call& c, const std::string& id) {
    auto o = db::find_order(c.conn, id);
    if (!o)
        throw not_found("Order not found");
    require_own(c.who(), o->restaurant_id, "Order");
    return *o;
}

void free_table_of(db::Connection& conn, const db::OrderRow& order, const std::string& now) {
    if (!order.table_id)
        return;
    auto t = db::find_table(conn, *order.table_id);
    if (t && t->current_order_id == order.id)
        db::set_table_order(conn, t->id, std::nullopt, now);
}

// Moves an order onto a table and keeps both tables' states in step.
void seat_order(db::Connection& conn, db::OrderRow& order, const db::TableRow& table,
                const std::string& now) {
    if (order.table_id != table.id)
        free_table_of(conn, order, now);
    order.table_id = table.id;
    order.table_number = table.number;
    db::set_table_order(conn, table.id, order.id, now);
}

db::OrderRow complete(db::Connection& conn, db::OrderRow order,
                      const std::optional<std::string>& payment_method) {
    const std::string now = iso_utc(Clock::now());
    order.status = "COMPLETED";
    if (payment_method)
        order.payment_method = payment_method;
    order.completed_at = now;
    order.updated_at = now;
    db::update_order(conn, order);
    free_table_of(conn, order, now);
    return order;
}

json optional_body(const httplib::Request& req) {
    return req.body.empty() ? json::object() : parse_object_body(req);
}

struct Placed {
    int status;
    std::string order_id;
};

Reply place_order(Call& c) {
    require_role(c.who(), kFloorRoles);
    const json body = parse_object_body(c.req);
    const std::string rid =
        scope_restaurant(c.conn, c.who(), optional_text(body, "restaurantId").value_or(""));
    const auto request_id = optional_text(body, "id");
    const std::string table_id = require_text(body, "tableId");
    const auto requested = lines_from(body);

    // Everything the decision rests on is read on the writer, so that two requests for the
    // same table or client id decide one after the other.
    const auto placed = c.write([&](Call& w) -> Placed {
        const auto table = own_table(w, rid, table_id);
        auto new_lines = price_lines(w.conn, rid, requested);
        const auto coupon = coupon_from(w.conn, rid, body);

        domain::PlacementFacts facts;
        facts.request_has_id = request_id.has_value() && !request_id->empty();
        if (facts.request_has_id) {
            if (auto o = db::find_order(w.conn, *request_id)) {
                if (o->restaurant_id != rid)
                    throw not_found("Order not found");
                facts.by_service_id = domain::KnownOrder{o->id, o->status == "PENDING"};
            } else if (auto o = db::find_order_by_client_id(w.conn, rid, *request_id)) {
                facts.by_client_id = domain::KnownOrder{o->id, o->status == "PENDING"};
            }
        }
        if (table.current_order_id) {
            if (auto o = db::find_order(w.conn, *table.current_order_id);
                o && o->status == "PENDING") {
                facts.pending_on_table = domain::KnownOrder{o->id, true};
            }
        }

        const auto decision = domain::decide_placement(facts);
        const std::string now = iso_utc(Clock::now());
        switch (decision.kind) {
        case domain::Placement::RefuseCompleted:
            throw conflict("This order has already been paid");
        case domain::Placement::AnswerStored:
            return Placed{200, decision.order_id};
        case domain::Placement::CreateNew:
        case domain::Placement::CreateWithClientId: {
            db::OrderRow order;
            order.id = new_uuid();
            order.restaurant_id = rid;
            order.bill_number = db::take_bill_number(w.conn, rid);
            order.status = "PENDING";
            order.table_number = table.number;
            order.created_at = order.updated_at = now;
            const AppliedCoupon applied = coupon.value_or(AppliedCoupon{});
            order.coupon_code = applied.code;
            set_amounts(w.conn, order, new_lines, applied.percent);
            const std::optional<std::string> client_id =
                decision.kind == domain::Placement::CreateWithClientId ? request_id : std::nullopt;
            db::insert_order(w.conn, order, client_id);
            db::insert_order_items(w.conn, order.id, new_lines, 0);
            seat_order(w.conn, order, table, now);
            db::update_order(w.conn, order);
            return Placed{201, order.id};
        }
        case domain::Placement::ReplaceLines: {
            auto order = *db::find_order(w.conn, decision.order_id);
            const AppliedCoupon applied = coupon.value_or(AppliedCoupon{});
            order.coupon_code = applied.code;
            db::delete_order_items(w.conn, order.id);
            db::insert_order_items(w.conn, order.id, new_lines, 0);
            set_amounts(w.conn, order, new_lines, applied.percent);
            order.updated_at = now;
            seat_order(w.conn, order, table, now);
            db::update_order(w.conn, order);
            return Placed{200, order.id};
        }
        case domain::Placement::AddLines: {
            auto order = *db::find_order(w.conn, decision.order_id);
            // The request holds every line added offline so far: it replaces the earlier
            // extension, so a re-sent or grown payload never counts a line twice.
            db::delete_offline_extension_items(w.conn, order.id);
            auto all_lines = db::list_order_items(w.conn, order.id);
            db::insert_order_items(w.conn, order.id, new_lines,
                                   static_cast<int64_t>(all_lines.size()), true);
            all_lines.insert(all_lines.end(), new_lines.begin(), new_lines.end());
            const AppliedCoupon applied = coupon ? *coupon : stored_coupon(w.conn, order);
            order.coupon_code = applied.code;
            set_amounts(w.conn, order, all_lines, applied.percent);
            order.updated_at = now;
            seat_order(w.conn, order, table, now);
            db::update_order(w.conn, order);
            return Placed{200, order.id};
        }
        }
        throw std::logic_error("unhandled placement");
    });
    // Read after the commit, outside the writer, as any later read would.
    return {placed.status, *db::order_json(c.conn, placed.order_id)};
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
    r.get("/api/orders", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin, Role::SuperAdmin});
        const std::string rid = scope_restaurant(c.conn, c.who(), query(c.req, "restaurantId"));
        const auto [from, to] = date_range(c);
        return {200, db::list_orders_json(c.conn, rid, from, to)};
    });

    r.post("/api/orders", Access::SignedIn, place_order);

    r.get(std::string("/api/orders/") + kId, Access::SignedIn, [](Call& c) -> Reply {
        const auto order = own_order(c, c.param(1));
        return {200, *db::order_json(c.conn, order.id)};
    });

    r.post(std::string("/api/orders/") + kId + "/complete-payment", Access::SignedIn,
           [](Call& c) -> Reply {
               require_role(c.who(), kFloorRoles);
               const json body = optional_body(c.req);
               std::string method = trim(optional_text(body, "paymentMethod").value_or(""));
               if (method.empty())
                   method = "CASH";
               if (method.size() > 32)
                   throw bad_request("paymentMethod is too long");
               return c.write([&](Call& w) -> Reply {
                   const auto order = own_order(w, w.param(1));
                   // A repeated payment (a replay) answers the paid order as it stands.
                   if (order.status != "COMPLETED")
                       complete(w.conn, order, to_upper(method));
                   return {200, *db::order_json(w.conn, order.id)};
               });
           });

    r.post(std::string("/api/orders/") + kId + "/transfer", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), kFloorRoles);
        const json body = parse_object_body(c.req);
        const std::string target_id = require_text(body, "newTableId");
        return c.write([&](Call& w) -> Reply {
            auto order = own_order(w, w.param(1));
            if (order.status != "PENDING")
                throw conflict("Only an open order can be moved");
            auto target = db::find_table(w.conn, target_id);
            if (!target || target->restaurant_id != order.restaurant_id) {
                throw conflict("The target table does not belong to this restaurant");
            }
            if (order.table_id == target->id)
                throw conflict("The order is already at this table");
            if (target->status == "OCCUPIED" || target->current_order_id) {
                throw conflict("Table " + target->number + " is already occupied");
            }
            const std::string now = iso_utc(Clock::now());
            seat_order(w.conn, order, *target, now);
            order.updated_at = now;
            db::update_order(w.conn, order);
            return {200, *db::order_json(w.conn, order.id)};
        });
    });

    r.patch(std::string("/api/orders/") + kId + "/status", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), kFloorRoles);
        const json body = parse_object_body(c.req);
        const std::string status = require_text(body, "status");
        if (status != "PENDING" && status != "COMPLETED") {
            throw bad_request("status must be PENDING or COMPLETED");
        }
        return c.write([&](Call& w) -> Reply {
            const auto order = own_order(w, w.param(1));
            if (status == "PENDING" && order.status == "COMPLETED") {
                throw conflict("A paid order cannot be reopened");
            }
            if (status == "COMPLETED" && order.status != "COMPLETED") {
                complete(w.conn, order, std::nullopt);
            }
            return {200, *db::order_json(w.conn, order.id)};
        });
    });
}

} // namespace plovani::http
