#pragma once
#include "db/connection.hpp"
#include "db/record_ids.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace plovani::db {

// A line keeps its own copy of the item's name, image and category name.
struct OrderItemRow {
    std::string id;
    std::string menu_item_id;
    std::string name;
    std::string image;
    std::string category_name;
    double price = 0;
    int64_t quantity = 0;
};

struct OrderRow {
    std::string id;
    std::string restaurant_id;
    std::optional<std::string> table_id;
    std::string table_number;
    int64_t bill_number = 0;
    std::string status;
    std::optional<std::string> coupon_code;
    double discount_amount = 0;
    double total_amount = 0;
    double tax_amount = 0;
    double final_amount = 0;
    std::optional<std::string> payment_method;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> completed_at;
    // The rates the amounts were computed with; none recorded for orders from before.
    std::optional<double> coupon_percentage;
    std::optional<double> gst_rate;
};

std::optional<OrderRow> find_order(Connection& conn, const std::string& id);
// The restaurant's order by its service id or client id (see record_ids.hpp); found_by_client_id
// tells which of the two it answered to.
std::optional<OrderRow> resolve_order(Connection& conn,
                                      const std::optional<std::string>& restaurant_id,
                                      const std::string& id, bool* found_by_client_id = nullptr);
std::vector<OrderItemRow> list_order_items(Connection& conn, const std::string& order_id);
// The whole order as the web application reads it; nothing when it does not exist.
std::optional<nlohmann::json> order_json(Connection& conn, const std::string& id);
// The order as the web application reads it, written as text: the order lists are too long to
// build as one document first, and the single order is read back from the same text.
void append_order_json(std::string& out, const OrderRow& o, const std::vector<OrderItemRow>& items);

// Which orders of a restaurant a list holds: those created within [from, to) when given (ISO
// texts). A list runs newest first, by createdAt and then bill number.
struct OrderListQuery {
    std::string restaurant_id;
    std::optional<std::string> from, to;
};
// A place in a list: just after the order created then with that bill number.
struct OrderListCursor {
    std::string created_at;
    int64_t bill_number = 0;
};
struct OrderListPage {
    size_t count = 0;
    // The place after the last order written; nothing when the list holds no more.
    std::optional<OrderListCursor> next;
};
// Appends to out the next orders of the list after `after` (from its start without one), at
// least one and at most limit of them, as JSON objects separated by commas. Each call reads one
// consistent state of the database.
OrderListPage append_orders_page(Connection& conn, const OrderListQuery& query,
                                 const std::optional<OrderListCursor>& after, size_t limit,
                                 std::string& out);
int64_t count_orders(Connection& conn, const OrderListQuery& query);

void insert_order(Connection& conn, const OrderRow& o, const std::optional<std::string>& client_id);
void update_order(Connection& conn, const OrderRow& o);
// The order's lines become items, in that order; a stored line whose id stays keeps its row.
void replace_order_items(Connection& conn, const std::string& order_id,
                         const std::vector<OrderItemRow>& items);

// Deletes the restaurant's orders created within [from, to); answers the ids of the tables
// that had one of them open.
std::vector<std::string> purge_orders(Connection& conn, const std::string& restaurant_id,
                                      const std::string& from, const std::string& to);

} // namespace plovani::db
