/*
 * Registers the order endpoints: list orders, place an order, read one order, complete its
 * payment, move it to another table, and set its status. Changes made through floor:: run inside
 * c.write on a writing Call. Each reply is then read again through order_reply, so it shows the
 * order as stored. The list is built as raw JSON text, page by page, through append_orders_page on
 * the long_reads threads. A paged caller moves through the list with cursors made from the
 * createdAt and bill number of each page's last order.
 */
#include "db/orders_repo.hpp"
#include "domain/reports.hpp"
#include "floor/orders.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/own_records.hpp"
#include "http/routes.hpp"
#include "util/json_text.hpp"
#include "util/time.hpp"

#include <charconv>
#include <memory>

namespace plovani::http {

namespace {

// The roles that may place, pay, transfer and change orders.
const std::initializer_list<Role> kFloorRoles = {Role::Admin, Role::Staff};

// An empty body reads as {}, so complete-payment also accepts a request with no body.
json optional_body(const Request& req) {
    return req.body.empty() ? json::object() : parse_object_body(req);
}

// The order as stored once the writer is done with it, read off the writer as any later read
// would be.
Reply order_reply(int status, Call& c, const std::string& id) {
    // If the order cannot be read back after the write, the reply is a 404.
    auto order = db::order_json(c.conn, id);
    if (!order)
        throw not_found("Order not found");
    return {status, std::move(*order)};
}

Reply place_order(Call& c) {
    require_role(c.who(), kFloorRoles);
    const auto request = floor::read_order_request(parse_object_body(c.req));
    const std::string rid = scope_restaurant(c.conn, c.who(), request.restaurant_id.value_or(""));
    // The reply status comes from what floor::place_order returns; it is not fixed here.
    const auto placed = c.write([&](Call& w) { return floor::place_order(w.conn, rid, request); });
    return order_reply(placed.status, c, placed.order_id);
}

// The inclusive dates of the filter, counted like every sales figure.
std::pair<std::optional<std::string>, std::optional<std::string>> date_range(const Call& c) {
    std::optional<std::chrono::year_month_day> first, last;
    // An empty or missing date leaves that end of the range open; a date that cannot be parsed is
    // refused.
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
    // The configured UTC offset decides where each local day begins and ends. The resulting
    // instants are then sent to the query as UTC text.
    const auto range =
        reports::calendar_range(first, last, {std::chrono::minutes{c.config.utc_offset_minutes}});
    std::optional<std::string> from, to;
    if (range.begin)
        from = reports::iso_utc(*range.begin);
    if (range.end)
        to = reports::iso_utc(*range.end);
    return {from, to};
}

constexpr size_t kMaxPage = 5000;
// The whole list is read in steps of this many orders, so no sort or read grows with it.
constexpr size_t kListStep = 2000;

std::optional<size_t> page_limit(const Call& c) {
    const auto text = query(c.req, "limit");
    // Without a limit the caller gets the whole list and not a page.
    if (text.empty())
        return std::nullopt;
    size_t limit = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    // The whole text must be the number, so "20x", "-1", "0" and "5001" are all refused.
    if (error != std::errc{} || end != text.data() + text.size() || limit < 1 || limit > kMaxPage)
        throw bad_request("limit must be a whole number from 1 to 5000");
    return limit;
}

// A cursor is the createdAt and bill number of a page's last order: "<createdAt>|<billNumber>".
std::string cursor_text(const db::OrderListCursor& at) {
    return at.created_at + "|" + std::to_string(at.bill_number);
}

std::optional<db::OrderListCursor> page_cursor(const Call& c) {
    const auto text = query(c.req, "cursor");
    if (text.empty())
        return std::nullopt;
    // rfind takes the last bar, so everything before it is the createdAt. bar > 0 requires a
    // createdAt to be present, and bar < 64 caps its length.
    const auto bar = text.rfind('|');
    db::OrderListCursor at;
    if (bar != std::string::npos && bar > 0 && bar < 64) {
        const char* first = text.data() + bar + 1;
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(first, last, at.bill_number);
        // For "<createdAt>|17" the bill number is 17. A cursor with nothing after the bar, or
        // anything other than digits, is refused.
        if (error == std::errc{} && end == last && first != last) {
            at.created_at = text.substr(0, bar);
            return at;
        }
    }
    throw bad_request("cursor must be the next of an earlier page");
}

// The whole list as one JSON array, as the older callers read it.
std::string whole_list(db::Connection& conn, const db::OrderListQuery& list) {
    std::string text = "[";
    std::optional<db::OrderListCursor> at;
    size_t written = 0;
    // A comma is pushed before each page after the first. If that page writes nothing, the comma
    // is popped again, so the array never ends in ",]". The loop stops when a page returns no next
    // cursor.
    do {
        if (written > 0)
            text.push_back(',');
        const auto page = db::append_orders_page(conn, list, at, kListStep, text);
        if (page.count == 0 && written > 0)
            text.pop_back();
        written += page.count;
        at = page.next;
    } while (at);
    text.push_back(']');
    return text;
}

// One page: {"orders": [...], "next": cursor or null}, and on the first page "total", the
// number of orders the whole list holds.
std::string list_page(db::Connection& conn, const db::OrderListQuery& list,
                      const std::optional<db::OrderListCursor>& after, size_t limit) {
    std::string text = "{\"orders\":[";
    const auto page = db::append_orders_page(conn, list, after, limit, text);
    text.append("],\"next\":");
    json_text::append_optional_string(
        text, page.next ? std::optional<std::string>(cursor_text(*page.next)) : std::nullopt);
    // Only a request without a cursor counts the whole query. Later pages skip count_orders and
    // carry no "total".
    if (!after) {
        text.append(",\"total\":");
        json_text::append_integer(text, db::count_orders(conn, list));
    }
    text.push_back('}');
    return text;
}

} // namespace

void register_order_routes(Router& r) {
    // A long answer: built from a reading connection on the long-read threads, never on the
    // writer or an event loop.
    r.get(
        "/api/orders", Access::SignedIn,
        [](Call& c) -> Reply {
            // Only admins and super admins may list orders.
            require_role(c.who(), {Role::Admin, Role::SuperAdmin});
            const std::string rid = scope_restaurant(c.conn, c.who(), query(c.req, "restaurantId"));
            const auto [from, to] = date_range(c);
            const db::OrderListQuery list{rid, from, to};
            const auto limit = page_limit(c);
            const auto cursor = page_cursor(c);
            // A cursor on its own, without a limit, is refused.
            if (cursor && !limit)
                throw bad_request("cursor goes with limit");
            // The lambda captures the request by reference, and the text it builds is handed to
            // the reply as a shared string.
            return {200, c.state.long_reads.run([&] {
                        return std::make_shared<const std::string>(
                            limit ? list_page(c.conn, list, cursor, *limit)
                                  : whole_list(c.conn, list));
                    })};
        },
        Lane::Pool);

    r.post("/api/orders", Access::SignedIn, place_order);

    r.get(std::string("/api/orders/") + kId, Access::SignedIn, [](Call& c) -> Reply {
        require_floor(c.who());
        const auto order = own_order(c, c.param(1));
        // Dereferences the result straight away, since own_order has already found the order on
        // this connection.
        return {200, *db::order_json(c.conn, order.id)};
    });

    r.post(std::string("/api/orders/") + kId + "/complete-payment", Access::SignedIn,
           [](Call& c) -> Reply {
               require_role(c.who(), kFloorRoles);
               const auto payment = floor::read_payment_request(optional_body(c.req));
               std::optional<floor::BillQuantities> bill;
               // Quantities are only worked out when billed items are sent, from the order's
               // restaurant, before the write opens. Inside the write own_order runs again, so the
               // order completed is the one read there.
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
            // A completed order cannot go back to PENDING. Setting PENDING on an order that is
            // already pending changes nothing and returns it.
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
