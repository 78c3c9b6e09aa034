/*
 * Registers the routes that list, create, edit and remove a restaurant's tables. Every writing
 * route first checks the caller's role, then reads and validates the body, and only then opens a
 * write transaction that it commits just before answering. Creation and removal answer a repeated
 * call the same way as the first one, so a terminal can send them again safely.
 */
#include "db/tables_repo.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/own_records.hpp"
#include "http/routes.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace plovani::http {

namespace {

// The number is trimmed before it is checked, so a number made only of spaces is refused as
// missing. The trimmed text is what gets length-checked against 32 and stored.
std::string table_number_from(const json& body) {
    std::string number = trim(require_text(body, "number"));
    if (number.empty())
        throw bad_request("number is required");
    check_length(number, "number", 32);
    return number;
}

// Both ends are inclusive: 1 and 1000 pass, while 0 and 1001 are refused with 400.
int64_t capacity_from(const json& body) {
    const int64_t capacity = require_integer(body, "capacity");
    if (capacity < 1 || capacity > 1000)
        throw bad_request("capacity must be between 1 and 1000");
    return capacity;
}

} // namespace

void register_table_routes(Router& r) {

    r.get("/api/tables", Access::SignedIn, [](Call& c) -> Reply {
        require_floor(c.who());
        // The restaurantId query goes through scope_restaurant, and only the result it returns
        // picks the tables that are listed.
        const std::string rid = scope_restaurant(c.conn, c.who(), query(c.req, "restaurantId"));
        json out = json::array();
        for (const auto& t : db::list_tables(c.conn, rid))
            out.push_back(db::to_json(t));
        return {200, std::move(out)};
    });

    r.post("/api/tables", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin, Role::Staff});
        const json body = parse_object_body(c.req);
        const std::string rid =
            scope_restaurant(c.conn, c.who(), optional_text(body, "restaurantId").value_or(""));
        // When the client sends its own id, it links a repeat of this creation to the row made the
        // first time.
        const auto client_id = optional_text(body, "id");
        const std::string number = table_number_from(body);
        const int64_t capacity = capacity_from(body);

        db::WriteTransaction tx(c.conn);
        // A replayed creation answers the table made the first time.
        if (client_id) {
            // A replay answers 200, not 201, so a caller can tell that nothing new was made.
            if (auto t = db::resolve_table(c.conn, rid, *client_id))
                return {200, db::to_json(*t)};
        }
        const std::string now = iso_utc(Clock::now());
        // A new table gets a server-made uuid, starts as "EMPTY" with no current order, and has
        // equal created and updated times.
        db::TableRow t{new_uuid(), rid, number, capacity, "EMPTY", std::nullopt, now, now};
        // The client id is stored with the row, which is how resolve_table finds it when the
        // creation is replayed.
        db::insert_table(c.conn, t, client_id);
        tx.commit();
        return {201, db::to_json(t)};
    });

    r.patch(std::string("/api/tables/") + kId, Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin, Role::Staff});
        const json body = parse_object_body(c.req);
        db::WriteTransaction tx(c.conn);
        auto t = own_table(c, c.param(1));
        // Only members present in the body change, and each one is validated as it is at creation.
        // The updated time moves even when neither member is sent.
        if (body.contains("number"))
            t.number = table_number_from(body);
        if (body.contains("capacity"))
            t.capacity = capacity_from(body);
        t.updated_at = iso_utc(Clock::now());
        db::update_table(c.conn, t);
        tx.commit();
        return {200, db::to_json(t)};
    });

    r.del(std::string("/api/tables/") + kId, Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin, Role::Staff});
        // One reply is built here so that a real removal and a repeated one answer identically.
        const Reply deleted{200, {{"message", "Table deleted"}}};
        db::WriteTransaction tx(c.conn);
        // The lookup uses the caller's own restaurant, so an id from another restaurant finds
        // nothing here.
        const auto t = db::resolve_table(c.conn, c.who().restaurant_id, c.param(1));
        if (!t) {
            // Removed before: a removal sent again after its answer was lost answers as the first.
            if (db::table_was_deleted(c.conn, c.who().restaurant_id, c.param(1)))
                return deleted;
            throw not_found("Table not found");
        }
        // Removing a table under an open order would strand that order's bill.
        if (t->current_order_id)
            throw conflict("Table " + t->number + " has an open order");
        // The removal time is passed along, and the row is then treated as removed by
        // table_was_deleted on any later repeat.
        db::delete_table(c.conn, t->id, iso_utc(Clock::now()));
        tx.commit();
        return deleted;
    });
}

} // namespace plovani::http
