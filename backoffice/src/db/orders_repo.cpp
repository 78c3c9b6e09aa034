/*
 * Reads and writes orders and their lines, and writes order JSON straight into a string so lists
 * need no JSON tree. Column macros fix the positions that read_order, read_item and the binds
 * share. append_orders_page pages a restaurant's orders newest first by created_at and bill
 * number, handing back a cursor for the next page, and count_orders counts with the same
 * conditions minus the cursor. replace_order_items writes only the lines that changed, and
 * purge_orders deletes a span of orders after collecting the tables that point at them.
 */
#include "db/orders_repo.hpp"

#include "util/json_text.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace plovani::db {

namespace {
// This order is read_order's column order and insert_order's bind order; append_orders_page spells
// out the same columns with an o. prefix, so its line columns start at index 17.
#define ORDER_COLUMNS                                                                              \
    "id, restaurant_id, table_id, table_number, bill_number, status, coupon_code, "                \
    "discount_amount, total_amount, tax_amount, final_amount, payment_method, created_at, "        \
    "updated_at, completed_at, coupon_percentage, gst_rate"
#define ITEM_COLUMNS "id, menu_item_id, name, image, category_name, price, quantity"

// Nullable columns read through the optional readers: table id, coupon code, payment method,
// completion time, coupon percentage and GST rate; the rest read as plain text or numbers.
OrderRow read_order(const Statement& s) {
    return {s.text(0),
            s.text(1),
            s.optional_text(2),
            s.text(3),
            s.integer(4),
            s.text(5),
            s.optional_text(6),
            s.number(7),
            s.number(8),
            s.number(9),
            s.number(10),
            s.optional_text(11),
            s.text(12),
            s.text(13),
            s.optional_text(14),
            s.optional_number(15),
            s.optional_number(16)};
}

// offset lets one reader serve three queries: 0 for list_order_items, 1 for replace_order_items
// (after position) and 17 for the joined page rows.
OrderItemRow read_item(const Statement& s, int offset) {
    return {s.text(offset),     s.text(offset + 1),   s.text(offset + 2),   s.text(offset + 3),
            s.text(offset + 4), s.number(offset + 5), s.integer(offset + 6)};
}

} // namespace

std::optional<OrderRow> find_order(Connection& conn, const std::string& id) {
    auto& s = conn.prepare("SELECT " ORDER_COLUMNS " FROM orders WHERE id = ?");
    s.bind(1, id);
    return first_row(s, read_order);
}

// found_by_client_id may be null; when it is given, it is set true only when the client-id lookup
// returned the row.
std::optional<OrderRow> resolve_order(Connection& conn,
                                      const std::optional<std::string>& restaurant_id,
                                      const std::string& id, bool* found_by_client_id) {
    bool by_client_id = false;
    auto order = resolve_record(
        restaurant_id, id, [&](const std::string& i) { return find_order(conn, i); },
        [&](const std::string& rid, const std::string& client_id) {
            auto& s = conn.prepare("SELECT " ORDER_COLUMNS
                                   " FROM orders WHERE restaurant_id = ? AND client_id = ?");
            s.bind(1, rid).bind(2, client_id);
            auto row = first_row(s, read_order);
            // Set only if resolve_record calls this lookup, so it stays false when the order was
            // found by service id or not at all.
            by_client_id = row.has_value();
            return row;
        });
    if (found_by_client_id)
        *found_by_client_id = by_client_id;
    return order;
}

std::vector<OrderItemRow> list_order_items(Connection& conn, const std::string& order_id) {
    // Ordered by position, which replace_order_items keeps rising along the order's list of lines.
    auto& s = conn.prepare("SELECT " ITEM_COLUMNS
                           " FROM order_items WHERE order_id = ? ORDER BY position");
    s.bind(1, order_id);
    std::vector<OrderItemRow> out;
    while (s.step())
        out.push_back(read_item(s, 0));
    return out;
}

// Builds the text through append_order_json and parses it back, so a single order and a page of
// orders have the same shape; answers nullopt for an unknown id.
std::optional<nlohmann::json> order_json(Connection& conn, const std::string& id) {
    auto order = find_order(conn, id);
    if (!order)
        return std::nullopt;
    std::string text;
    append_order_json(text, *order, list_order_items(conn, id));
    return nlohmann::json::parse(text);
}

// Writes one order object with keys in a fixed order through the json_text helpers and no
// separator around it; the caller adds the commas between orders.
void append_order_json(std::string& out, const OrderRow& o,
                       const std::vector<OrderItemRow>& items) {
    using namespace json_text;
    // The views point into o's strings, so each must be used before o goes away, as it is in the
    // appends below.
    const auto opt_text = [](const std::optional<std::string>& v) {
        return v ? std::optional<std::string_view>(*v) : std::nullopt;
    };
    out.append("{\"id\":");
    append_string(out, o.id);
    out.append(",\"billNumber\":");
    append_integer(out, o.bill_number);
    out.append(",\"restaurantId\":");
    append_string(out, o.restaurant_id);
    out.append(",\"tableId\":");
    append_optional_string(out, opt_text(o.table_id));
    out.append(",\"table\":{\"number\":");
    append_string(out, o.table_number);
    // The table object always has number but gets id only when the order has a table id.
    if (o.table_id) {
        out.append(",\"id\":");
        append_string(out, *o.table_id);
    }
    out.append("},\"status\":");
    append_string(out, o.status);
    out.append(",\"items\":[");
    for (size_t n = 0; n < items.size(); ++n) {
        const auto& i = items[n];
        // Only items after the first are preceded by a comma, so an order without lines writes an
        // empty array.
        out.append(n == 0 ? "{\"id\":" : ",{\"id\":");
        append_string(out, i.id);
        out.append(",\"menuItemId\":");
        append_string(out, i.menu_item_id);
        out.append(",\"price\":");
        append_number(out, i.price);
        out.append(",\"quantity\":");
        append_integer(out, i.quantity);
        // The line's name appears twice, flat as menuItemName and nested under menuItem with the
        // image and category name.
        out.append(",\"menuItemName\":");
        append_string(out, i.name);
        out.append(",\"menuItem\":{\"name\":");
        append_string(out, i.name);
        out.append(",\"image\":");
        append_string(out, i.image);
        out.append(",\"category\":{\"name\":");
        append_string(out, i.category_name);
        out.append("}}}");
    }
    out.append("],\"couponCode\":");
    append_optional_string(out, opt_text(o.coupon_code));
    out.append(",\"discountAmount\":");
    append_number(out, o.discount_amount);
    out.append(",\"totalAmount\":");
    append_number(out, o.total_amount);
    out.append(",\"taxAmount\":");
    append_number(out, o.tax_amount);
    out.append(",\"finalAmount\":");
    append_number(out, o.final_amount);
    out.append(",\"paymentMethod\":");
    append_optional_string(out, opt_text(o.payment_method));
    out.append(",\"createdAt\":");
    append_string(out, o.created_at);
    out.append(",\"updatedAt\":");
    append_string(out, o.updated_at);
    out.append(",\"completedAt\":");
    append_optional_string(out, opt_text(o.completed_at));
    out.append(",\"couponPercentage\":");
    append_optional_number(out, o.coupon_percentage);
    out.append(",\"gstRate\":");
    append_optional_number(out, o.gst_rate);
    out.push_back('}');
}

namespace {
// The list's conditions with the parameters ?1 to ?5: restaurant, from, to and the cursor.
std::string list_conditions(const OrderListQuery& q, bool after_cursor) {
    // Parameter numbers stay fixed whatever is added, so bind_list binds the same numbers; unused
    // ones are simply absent from the text, for example only a to date gives "restaurant_id = ?1
    // AND created_at < ?3". With a cursor (T, 40), orders of instant T pass only with a bill
    // number under 40, and every earlier instant passes.
    std::string where = "restaurant_id = ?1";
    if (q.from)
        where += " AND created_at >= ?2";
    if (q.to)
        where += " AND created_at < ?3";
    // The first condition alone bounds the index range; the second drops the orders of that
    // same instant up to the cursor's.
    if (after_cursor)
        where += " AND created_at <= ?4 AND (created_at < ?4 OR bill_number < ?5)";
    return where;
}

// Binds only the parameters list_conditions put in the text; the page limit ?6 is bound by
// append_orders_page.
void bind_list(Statement& s, const OrderListQuery& q, const std::optional<OrderListCursor>& after) {
    s.bind(1, q.restaurant_id);
    if (q.from)
        s.bind(2, *q.from);
    if (q.to)
        s.bind(3, *q.to);
    if (after)
        s.bind(4, after->created_at).bind(5, after->bill_number);
}
} // namespace

// Appends up to limit orders, comma-separated, to out and answers how many it wrote, plus a cursor
// when at least one more order follows.
OrderListPage append_orders_page(Connection& conn, const OrderListQuery& query,
                                 const std::optional<OrderListCursor>& after, size_t limit,
                                 std::string& out) {
    // A limit of 0 is treated as 1, so a page always holds an order when any match.
    limit = std::max<size_t>(limit, 1);
    // One more order than asked tells whether the list goes on; its lines are drained unread.
    const std::string sql =
        "SELECT o.id, o.restaurant_id, o.table_id, o.table_number, o.bill_number, o.status, "
        "o.coupon_code, o.discount_amount, o.total_amount, o.tax_amount, o.final_amount, "
        "o.payment_method, o.created_at, o.updated_at, o.completed_at, o.coupon_percentage, "
        "o.gst_rate, i.id, i.menu_item_id, i.name, i.image, i.category_name, i.price, i.quantity "
        "FROM (SELECT " ORDER_COLUMNS " FROM orders WHERE " +
        list_conditions(query, after.has_value()) +
        " ORDER BY created_at DESC, bill_number DESC LIMIT ?6) o "
        "LEFT JOIN order_items i ON i.order_id = o.id "
        "ORDER BY o.created_at DESC, o.bill_number DESC, i.position";
    auto& s = conn.prepare(sql);
    bind_list(s, query, after);
    // For a limit of 20 the subquery takes 21 orders; rows of the 21st reaching the loop are what
    // yields a cursor.
    s.bind(6, static_cast<int64_t>(limit) + 1);
    // The index of i.id, the first line column after the 17 order columns; the LEFT JOIN leaves it
    // NULL for an order that has no lines.
    constexpr int kItem = 17;
    std::optional<OrderRow> order;
    std::vector<OrderItemRow> lines;
    size_t written = 0;
    const auto write_order = [&] {
        if (written++ > 0)
            out.push_back(',');
        append_order_json(out, *order, lines);
    };
    // The outer ORDER BY keeps each order's rows together, so a change of bill number marks where
    // one order ends.
    while (s.step()) {
        // Bill numbers are unique within a restaurant: a new one starts the next order.
        if (!order || order->bill_number != s.integer(4)) {
            if (order)
                write_order();
            // Here order still holds the last order written, so it becomes the cursor. With limit
            // 2 and orders A, B, C, the first row of C writes B, written reaches 2, and the answer
            // is 2 with B's created_at and bill number.
            if (written == limit) {
                s.run();
                return {written, OrderListCursor{order->created_at, order->bill_number}};
            }
            order = read_order(s);
            lines.clear();
        }
        // Skips the single all-NULL line column row of an order with no lines.
        if (!s.is_null(kItem))
            lines.push_back(read_item(s, kItem));
    }
    // Rows ran out before a further order arrived, so the last one is written and no cursor is
    // given; with exactly limit orders this write brings written to limit.
    if (order)
        write_order();
    return {written, std::nullopt};
}

int64_t count_orders(Connection& conn, const OrderListQuery& query) {
    // Counts with the same restaurant and date conditions as the list but no cursor; an empty
    // answer counts as 0.
    auto& s = conn.prepare("SELECT COUNT(*) FROM orders WHERE " + list_conditions(query, false));
    bind_list(s, query, std::nullopt);
    return first_row(s, [](const Statement& r) { return r.integer(0); }).value_or(0);
}

void insert_order(Connection& conn, const OrderRow& o,
                  const std::optional<std::string>& client_id) {
    // client_id is the 18th parameter, after the 17 of ORDER_COLUMNS.
    conn.prepare("INSERT INTO orders (" ORDER_COLUMNS ", client_id) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, o.id)
        .bind(2, o.restaurant_id)
        .bind(3, o.table_id)
        .bind(4, o.table_number)
        .bind(5, o.bill_number)
        .bind(6, o.status)
        .bind(7, o.coupon_code)
        .bind(8, o.discount_amount)
        .bind(9, o.total_amount)
        .bind(10, o.tax_amount)
        .bind(11, o.final_amount)
        .bind(12, o.payment_method)
        .bind(13, o.created_at)
        .bind(14, o.updated_at)
        .bind(15, o.completed_at)
        .bind(16, o.coupon_percentage)
        .bind(17, o.gst_rate)
        .bind(18, client_id)
        .run();
}

void update_order(Connection& conn, const OrderRow& o) {
    // Matches on id alone and leaves restaurant_id, bill_number, created_at and client_id as they
    // were inserted.
    conn.prepare("UPDATE orders SET table_id = ?, table_number = ?, status = ?, coupon_code = ?, "
                 "discount_amount = ?, total_amount = ?, tax_amount = ?, final_amount = ?, "
                 "payment_method = ?, updated_at = ?, completed_at = ?, coupon_percentage = ?, "
                 "gst_rate = ? WHERE id = ?")
        .bind(1, o.table_id)
        .bind(2, o.table_number)
        .bind(3, o.status)
        .bind(4, o.coupon_code)
        .bind(5, o.discount_amount)
        .bind(6, o.total_amount)
        .bind(7, o.tax_amount)
        .bind(8, o.final_amount)
        .bind(9, o.payment_method)
        .bind(10, o.updated_at)
        .bind(11, o.completed_at)
        .bind(12, o.coupon_percentage)
        .bind(13, o.gst_rate)
        .bind(14, o.id)
        .run();
}

// Makes the order's stored lines match items by line id: dropped ones are deleted, changed or
// moved ones updated, new ones inserted, and unchanged ones in place are not written.
void replace_order_items(Connection& conn, const std::string& order_id,
                         const std::vector<OrderItemRow>& items) {
    // An edit keeps most lines as they are: only the lines that changed are written, so an edit's
    // writes (each fires the summary's triggers) grow with what it changes.
    struct Stored {
        int64_t position;
        OrderItemRow row;
    };
    std::unordered_map<std::string, Stored> stored;
    // One past the highest stored position, or 0 with no lines, so a position taken from next
    // never collides with a stored one.
    int64_t next = 0;
    auto& held =
        conn.prepare("SELECT position, " ITEM_COLUMNS " FROM order_items WHERE order_id = ?");
    held.bind(1, order_id);
    while (held.step()) {
        const int64_t position = held.integer(0);
        next = std::max(next, position + 1);
        auto row = read_item(held, 1);
        std::string id = row.id;
        stored.emplace(std::move(id), Stored{position, std::move(row)});
    }
    std::unordered_set<std::string> wanted;
    for (const auto& i : items)
        wanted.insert(i.id);
    // Points at keys of stored, which is not changed again in this call, so the pointers stay
    // valid through the delete below.
    std::vector<const std::string*> removed;
    for (const auto& [id, line] : stored) {
        if (!wanted.count(id))
            removed.push_back(&id);
    }
    // Compares every content field but id and position; position is handled separately.
    auto same = [](const OrderItemRow& a, const OrderItemRow& b) {
        return a.menu_item_id == b.menu_item_id && a.name == b.name && a.image == b.image &&
               a.category_name == b.category_name && a.price == b.price && a.quantity == b.quantity;
    };
    struct Placed {
        const OrderItemRow* line;
        int64_t position;
    };
    std::vector<Placed> changed, added;
    // Positions rise along the list: a line that stays in order keeps its own, a new or moved
    // one comes after every stored line.
    int64_t last = -1;
    // For stored a at 0, b at 1, c at 2 and items b, a, d: b stays at 1; a has 0, not above 1, so
    // it moves to 3; d is new at 4; c is deleted. b is skipped if unchanged, a goes to changed and
    // d to added.
    for (const auto& i : items) {
        const auto at = stored.find(i.id);
        const bool in_place = at != stored.end() && at->second.position > last;
        const int64_t position = in_place ? at->second.position : next++;
        last = position;
        if (in_place && same(at->second.row, i))
            continue;
        (at != stored.end() ? changed : added).push_back({&i, position});
    }
    // Deletes the dropped lines by id, one parameter per line.
    run_for_rows(conn, "DELETE FROM order_items WHERE id IN (", "?", 1, ")", removed.size(),
                 [&](Statement& s, int first, size_t k) { s.bind(first, *removed[k]); });
    // The vector is captured by reference, so it must outlive the run_for_rows call that uses the
    // binder, as both do here; the nine values follow the VALUES columns used below.
    auto bind_line = [&](const std::vector<Placed>& lines) {
        return [&](Statement& s, int first, size_t k) {
            const auto& [line, position] = lines[k];
            s.bind(first, line->id)
                .bind(first + 1, order_id)
                .bind(first + 2, position)
                .bind(first + 3, line->menu_item_id)
                .bind(first + 4, line->name)
                .bind(first + 5, line->image)
                .bind(first + 6, line->category_name)
                .bind(first + 7, line->price)
                .bind(first + 8, line->quantity);
        };
    };
    // SQLite names the VALUES columns column1 to column9; matching on order_id as well as id keeps
    // a line id from another order from being updated.
    run_for_rows(conn,
                 "UPDATE order_items SET position = v.column3, menu_item_id = v.column4, "
                 "name = v.column5, image = v.column6, category_name = v.column7, "
                 "price = v.column8, quantity = v.column9 FROM (VALUES ",
                 "(?,?,?,?,?,?,?,?,?)", 9,
                 ") AS v WHERE order_items.id = v.column1 AND order_items.order_id = v.column2",
                 changed.size(), bind_line(changed));
    // New lines take the positions given above, each after every stored line.
    run_for_rows(conn,
                 "INSERT INTO order_items (id, order_id, position, menu_item_id, name, image, "
                 "category_name, price, quantity) VALUES ",
                 "(?,?,?,?,?,?,?,?,?)", 9, "", added.size(), bind_line(added));
}

std::vector<std::string> purge_orders(Connection& conn, const std::string& restaurant_id,
                                      const std::string& from, const std::string& to) {
    // The tables are collected before the delete, as the join can no longer find them once the
    // orders are gone; the span runs from from inclusive to to exclusive.
    auto& tables =
        conn.prepare("SELECT t.id FROM dining_tables t JOIN orders o ON o.id = t.current_order_id "
                     "WHERE o.restaurant_id = ? AND o.created_at >= ? AND o.created_at < ?");
    tables.bind(1, restaurant_id).bind(2, from).bind(3, to);
    std::vector<std::string> freed;
    while (tables.step())
        freed.push_back(tables.text(0));
    conn.prepare(
            "DELETE FROM orders WHERE restaurant_id = ? AND created_at >= ? AND created_at < ?")
        .bind(1, restaurant_id)
        .bind(2, from)
        .bind(3, to)
        .run();
    // Answers the ids of the tables whose current order was among those deleted.
    return freed;
}

} // namespace plovani::db
