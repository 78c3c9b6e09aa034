#pragma once
// The order floor on the service side, one home for every path that places, seats, moves or
// completes an order: placing reads the request, decides by the rule of order_placement.hpp and
// acts on it. Refusals are thrown as domain::ApiError, so the writer's savepoint undoes whatever
// the refused request had changed.
#include "db/connection.hpp"
#include "db/orders_repo.hpp"
#include "db/tables_repo.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plovani::floor {

struct RequestedLine {
    std::string menu_item_id; // a service or client id
    int64_t quantity;
    std::optional<double> price; // read only from requests that name an order
};

// The rates a replay's bill used, when the replay says so (the older app does not).
struct BilledRates {
    bool coupon_sent = false;                // couponPercentage was sent, a number or null
    std::optional<double> coupon_percentage; // none: the bill had no discount, whatever its code
    double gst_rate = 5;
};

struct OrderRequest {
    std::optional<std::string> restaurant_id; // as the body names it
    std::optional<std::string> id;            // the order it names: a service or client id
    std::optional<std::string> edit_id;       // the edit it belongs to
    // Placed online: priced from the service's menu, coupon and rate, dated now. A request with
    // an id and without this is a replay from the offline queue.
    bool online = false;
    std::string table_id; // a service or client id
    std::vector<RequestedLine> items;
    std::vector<RequestedLine> base_items;  // what the terminal knew the order to hold
    bool per_price = false;                 // the base lines carry their prices
    std::optional<std::string> coupon_code; // trimmed, in upper case; none when blank
    std::optional<BilledRates> rates;       // replays only
    std::optional<int64_t> placed_ago_ms;   // replays only: how long before the send
};

// 400 for a body that is not a placement.
OrderRequest read_order_request(const nlohmann::json& body);

struct PlacedOrder {
    int status;
    std::string order_id;
};

// Runs on the writer, where every fact the decision rests on is read, so two requests for one
// table or one order decide one after the other. Refused with 400 when the order would hold
// more than 500 lines or a line more than 10,000.
PlacedOrder place_order(db::Connection& writer, const std::string& restaurant_id,
                        const OrderRequest& request);

// Moves a PENDING order off its table, if any, onto `table`; 409 when that table holds another
// PENDING order.
void seat_order(db::Connection& conn, db::OrderRow& order, const db::TableRow& table,
                const std::string& now);

// Moves a PENDING order to another table of its restaurant.
db::OrderRow transfer_order(db::Connection& conn, db::OrderRow order, const db::TableRow& target);

// A line of the bill the guest was given.
struct BilledLine {
    std::string menu_item_id; // a service or client id
    int64_t quantity;
    double price;
};

struct PaymentRequest {
    std::optional<std::string> method; // in upper case
    // What the guest was billed; absent from the older app, which pays what the order holds.
    std::optional<double> billed_amount;
    // The bill's lines, as many as the order holds and of any quantity it holds.
    std::optional<std::vector<BilledLine>> billed_items;
    std::optional<int64_t> paid_ago_ms; // how long before the send the guest paid
};

// 400 for a body that is not a payment; the method is "CASH" when none is named.
PaymentRequest read_payment_request(const nlohmann::json& body);

// Quantities summed per menu item (its service id where it has one) and unit price in paise.
using BillQuantities = std::map<std::pair<std::string, int64_t>, int64_t>;

// The bill's quantities, its ids resolved in the restaurant's menu (deleted items included).
// Read before the writer: an id names the same item for good, so this needs no write lock.
BillQuantities bill_quantities(db::Connection& conn, const std::string& restaurant_id,
                               const std::vector<BilledLine>& billed);

// Marks the order paid and frees its table; a paid order is answered as it stands. A payment
// that names a bill the order no longer comes to (its amount or its lines) is refused with 409
// and changes nothing. `bill` is the payment's bill_quantities, read before the writer; without
// it they are read here.
db::OrderRow complete_order(db::Connection& conn, db::OrderRow order, const PaymentRequest& payment,
                            const std::optional<BillQuantities>& bill = std::nullopt);

} // namespace plovani::floor
