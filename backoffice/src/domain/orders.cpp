/*
 * Turns the bodies of order and payment requests into stored orders. read_order_request and
 * read_payment_request check bodies into plain structs. place_order gathers the facts
 * decide_placement needs (the named order, the delta its edit last applied, the table's open
 * order), acts on the decision through the db layer, and recomputes the amounts over the whole
 * line list whenever it writes lines. Replays resolve menu ids through ReplayItems, which caches
 * each lookup with deleted items included, so an id resolves the same way throughout one request.
 * seat_order and free_table_of keep the table's current-order pointer and the order's table fields
 * in step. complete_order compares what the terminal billed with the stored amount before marking
 * the order completed.
 */
#include "domain/orders.hpp"

#include "db/coupons_repo.hpp"
#include "db/menu_items_repo.hpp"
#include "db/order_edits_repo.hpp"
#include "db/restaurants_repo.hpp"
#include "domain/money.hpp"
#include "domain/order_placement.hpp"
#include "domain/pricing.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

#include <algorithm>
#include <chrono>
#include <map>

namespace plovani::domain {

using http::bad_request;
using http::conflict;
using http::not_found;
using nlohmann::json;

namespace {

constexpr int64_t kMaxQuantity = 10000;
constexpr size_t kMaxEditId = 100;
constexpr size_t kMaxLines = 500;
// The ceiling on a billed amount. It is far below the 2^62 rupees at which paise_of saturates.
constexpr double kMaxAmount = 1e15;
// How far back a replay may date what it reports.
constexpr std::chrono::milliseconds kMaxBackDating = std::chrono::days{7};

std::vector<RequestedLine> lines_from(const json& list, const char* key, bool with_prices) {
    if (!list.is_array())
        throw bad_request(std::string(key) + " must be a list");
    // With the price and quantity bounds, no total can overflow.
    if (list.size() > kMaxLines)
        throw bad_request(std::string(key) + " must hold at most 500 lines");
    std::vector<RequestedLine> out;
    for (const auto& item : list) {
        if (!item.is_object())
            throw bad_request("Each item must be an object");
        RequestedLine line{http::require_text(item, "menuItemId"),
                           http::require_integer(item, "quantity"), std::nullopt};
        if (line.quantity < 1 || line.quantity > kMaxQuantity)
            throw bad_request("quantity must be between 1 and 10000");
        // With with_prices false, price stays empty, so any price an online line sends is ignored.
        if (with_prices) {
            line.price = http::optional_price(item, "price");
        }
        out.push_back(std::move(line));
    }
    return out;
}

// A blank id such as "  " counts as absent, so it cannot turn a request into a replay.
std::optional<std::string> non_empty_text(const json& body, const char* key) {
    auto v = http::optional_text(body, key);
    if (v && http::trim(*v).empty())
        return std::nullopt;
    return v;
}

struct AppliedCoupon {
    std::optional<std::string> code;
    double percent = 0;
};

// An online order takes only a live, active coupon; a replay was billed with the coupon it
// names, which is taken as the service keeps it, deleted or not.
AppliedCoupon requested_coupon(db::Connection& conn, const std::string& restaurant_id,
                               const std::string& code, bool replay) {
    auto coupon = db::find_coupon_by_code(conn, restaurant_id, code,
                                          replay ? db::Deleted::Included : db::Deleted::Excluded);
    // For a replay, a deleted or inactive coupon still passes. An online order needs a coupon that
    // is live and active.
    if (!coupon || (!replay && !coupon->is_active))
        throw bad_request("Coupon " + code + " is not valid");
    return {coupon->code, coupon->discount_percentage};
}

// The coupon an order already carries, read back from its own amounts when the service no longer
// holds a coupon of that code.
AppliedCoupon stored_coupon(db::Connection& conn, const db::OrderRow& order) {
    if (!order.coupon_code)
        return {};
    if (auto c = db::find_coupon_by_code(conn, order.restaurant_id, *order.coupon_code,
                                         db::Deleted::Included)) {
        return {order.coupon_code, c->discount_percentage};
    }
    // Example: a total of 500 and a discount of 50 give 10 percent. A zero total gives 0 instead
    // of dividing by zero.
    const double percent =
        order.total_amount > 0 ? order.discount_amount / order.total_amount * 100 : 0;
    return {order.coupon_code, percent};
}

// Amounts over all the order's lines, with the coupon and the restaurant's current rate.
void set_amounts(db::Connection& conn, db::OrderRow& order,
                 const std::vector<db::OrderItemRow>& lines, const AppliedCoupon& coupon) {
    std::vector<PricedLine> priced;
    for (const auto& l : lines)
        priced.push_back({l.price, l.quantity});
    const auto rest = db::find_restaurant(conn, order.restaurant_id);
    const auto totals =
        compute_order_totals(priced, coupon.percent, rest ? rest->gst_percentage : std::nullopt);
    order.coupon_code = coupon.code;
    order.total_amount = totals.subtotal;
    order.discount_amount = totals.discount;
    order.tax_amount = totals.tax;
    order.final_amount = totals.total;
}

std::optional<db::OrderRow> pending_order_on(db::Connection& conn, const db::TableRow& table) {
    if (!table.current_order_id)
        return std::nullopt;
    auto o = db::find_order(conn, *table.current_order_id);
    // The table's pointer may name an order that is no longer PENDING or no longer found. Only a
    // PENDING one counts as holding the table.
    if (!o || o->status != "PENDING")
        return std::nullopt;
    return o;
}

void free_table_of(db::Connection& conn, const db::OrderRow& order, const std::string& now) {
    if (!order.table_id)
        return;
    auto t = db::find_table(conn, *order.table_id);
    // The pointer is cleared only while it still names this order, so a table already given to
    // another order is left alone.
    if (t && t->current_order_id == order.id)
        db::set_table_order(conn, t->id, std::nullopt, now);
}

db::OrderItemRow line_of(const db::MenuItemRow& item, double price, int64_t quantity) {
    // The line copies the item's name, image and category as the menu holds them now, under a
    // fresh line id.
    return {new_uuid(), item.id, item.name, item.image, item.category_name, price, quantity};
}

// Lines priced from the service's own live menu, one per requested line.
std::vector<db::OrderItemRow> priced_from_menu(db::Connection& conn,
                                               const std::string& restaurant_id,
                                               const std::vector<RequestedLine>& lines) {
    std::vector<db::OrderItemRow> out;
    for (const auto& line : lines) {
        auto item = db::resolve_menu_item(conn, restaurant_id, line.menu_item_id);
        if (!item)
            throw bad_request("Menu item " + line.menu_item_id + " not found");
        // An online line always takes the menu's current price.
        out.push_back(line_of(*item, item->price, line.quantity));
    }
    return out;
}

// A replay's view of the menu: its ids resolve to the service's items, deleted ones included,
// and an id the menu no longer holds still names the order's own lines of it.
class ReplayItems {
  public:
    ReplayItems(db::Connection& conn, std::string restaurant_id)
        : conn_(conn), restaurant_id_(std::move(restaurant_id)) {}

    // The key a requested id counts under: the service's item id where there is one.
    std::string key(const std::string& id) {
        auto& item = lookup(id);
        // An id the menu does not resolve counts under itself, which is how it later matches the
        // order's own lines of that id.
        return item ? item->id : id;
    }
    const std::optional<db::MenuItemRow>& item(const std::string& key) { return lookup(key); }

    Quantities quantities(const std::vector<RequestedLine>& lines) {
        Quantities out;
        for (const auto& l : lines)
            out[key(l.menu_item_id)] += l.quantity;
        return out;
    }

    // Each requested item once, in request order, with the unit price the replay carries for
    // it (that of its last line carrying one).
    std::vector<std::pair<std::string, std::optional<double>>>
    carried_prices(const std::vector<RequestedLine>& lines) {
        std::vector<std::pair<std::string, std::optional<double>>> out;
        std::map<std::string, size_t> at;
        for (const auto& l : lines) {
            // Grouping is by key, so two ids that resolve to one item merge. A later line's
            // carried price overwrites an earlier one's.
            auto [pos, fresh] = at.emplace(key(l.menu_item_id), out.size());
            if (fresh)
                out.emplace_back(pos->first, std::nullopt);
            if (l.price)
                out[pos->second].second = l.price;
        }
        return out;
    }

  private:
    const std::optional<db::MenuItemRow>& lookup(const std::string& id) {
        auto found = cache_.find(id);
        if (found == cache_.end()) {
            // Misses are cached too, so an unknown id is looked up once per request. References
            // into cache_ stay valid because map insertions move no elements.
            found = cache_
                        .emplace(id, db::resolve_menu_item(conn_, restaurant_id_, id,
                                                           db::Deleted::Included))
                        .first;
        }
        return found->second;
    }

    db::Connection& conn_;
    std::string restaurant_id_;
    std::map<std::string, std::optional<db::MenuItemRow>> cache_;
};

// The order's lines after a replay's change. Lines it adds or changes take the unit price the
// replay carries (else the menu's, else that of the order's own line of the item); a new line
// takes a snapshot of its item from the menu or, for an item the menu no longer holds at all,
// from the order's own line of it.
std::vector<db::OrderItemRow> changed_lines(const std::vector<db::OrderItemRow>& current,
                                            const Quantities& change,
                                            const std::vector<RequestedLine>& requested,
                                            ReplayItems& items) {
    // The search runs from the back, so the order's latest line of an item supplies the price or
    // the snapshot.
    auto own_line = [&](const std::string& key) -> const db::OrderItemRow* {
        for (auto it = current.rbegin(); it != current.rend(); ++it) {
            if (it->menu_item_id == key)
                return &*it;
        }
        return nullptr;
    };
    std::vector<std::pair<std::string, double>> prices;
    for (const auto& [key, carried] : items.carried_prices(requested)) {
        const auto wanted = change.find(key);
        if (wanted == change.end() || wanted->second <= 0)
            continue;
        const auto& item = items.item(key);
        const db::OrderItemRow* own = own_line(key);
        if (!item && !own)
            throw bad_request("Menu item " + key + " not found");
        // Price precedence for a listed item: the carried price, then the menu's, then the order's
        // own line. Example: with no carried price and a menu price of 150, the addition is priced
        // at 150.
        prices.emplace_back(key, carried ? *carried : item ? item->price : own->price);
    }
    for (const auto& [key, quantity] : change) {
        // An item the change adds to but the request no longer lists (an edit whose base moved)
        // keeps the price the order holds for it.
        if (quantity <= 0 || std::any_of(prices.begin(), prices.end(),
                                         [&](const auto& p) { return p.first == key; }))
            continue;
        const auto& item = items.item(key);
        const db::OrderItemRow* own = own_line(key);
        if (!item && !own)
            throw bad_request("Menu item " + key + " not found");
        // For an unlisted item the order's own price comes before the menu's, the reverse of the
        // order above.
        prices.emplace_back(key, own ? own->price : item->price);
    }

    std::vector<CurrentLine> now;
    for (const auto& l : current)
        now.push_back({l.menu_item_id, l.price, l.quantity});
    std::vector<db::OrderItemRow> out;
    // Keys built by ReplayItems carry no paise, so here takes and adds count per item only.
    for (const auto& planned : apply_change(now, change, prices)) {
        if (planned.kept) {
            auto line = current[*planned.kept];
            // A continued line keeps its id, price and snapshot; only its quantity changes.
            line.quantity = planned.quantity;
            out.push_back(std::move(line));
        } else if (const auto& item = items.item(planned.menu_item_id)) {
            out.push_back(line_of(*item, planned.price, planned.quantity));
        } else {
            // This branch is reached only for an item the menu lacks. Every key in prices either
            // resolved or had an own line, or it was refused above, so own_line finds one here.
            auto line = *own_line(planned.menu_item_id);
            line.id = new_uuid();
            line.price = planned.price;
            line.quantity = planned.quantity;
            out.push_back(std::move(line));
        }
    }
    return out;
}

// Whether the order's lines are the bill's: quantities summed per menu item and unit price.
bool same_lines(db::Connection& conn, const db::OrderRow& order,
                const std::vector<BilledLine>& billed) {
    using Key = std::pair<std::string, int64_t>;
    std::map<Key, int64_t> held, shown;
    for (const auto& l : db::list_order_items(conn, order.id))
        held[{l.menu_item_id, paise_of(l.price)}] += l.quantity;
    for (const auto& l : billed) {
        const auto item =
            db::resolve_menu_item(conn, order.restaurant_id, l.menu_item_id, db::Deleted::Included);
        shown[{item ? item->id : l.menu_item_id, paise_of(l.price)}] += l.quantity;
    }
    return held == shown;
}

} // namespace

OrderRequest read_order_request(const json& body) {
    OrderRequest r;
    r.restaurant_id = http::optional_text(body, "restaurantId");
    r.id = non_empty_text(body, "id");
    r.edit_id = non_empty_text(body, "editId");
    // An edit id is meaningful only against a named order, so one without an id is refused.
    if (r.edit_id && !r.id)
        throw bad_request("editId needs the order's id");
    if (r.edit_id && r.edit_id->size() > kMaxEditId)
        throw bad_request("editId is too long");
    r.table_id = http::require_text(body, "tableId");
    const auto items = body.find("items");
    if (items == body.end())
        throw bad_request("items must be a list");
    // Only a replay keeps the prices it carries; an online order is priced from the menu.
    r.items = lines_from(*items, "items", r.id.has_value());
    if (r.items.empty())
        throw bad_request("An order needs at least one item");
    // A base is read only along with an edit id. An older-app request (an id, no editId) keeps an
    // empty base, so its whole items list is its delta.
    if (const auto base = body.find("baseItems");
        r.edit_id && base != body.end() && !base->is_null()) {
        r.base_items = lines_from(*base, "baseItems", false);
    }
    if (auto code = http::optional_text(body, "couponCode")) {
        // Example: " save10 " becomes "SAVE10". A code that trims to nothing means no coupon.
        const std::string c = http::to_upper(http::trim(*code));
        if (!c.empty())
            r.coupon_code = c;
    }
    return r;
}

PlacedOrder place_order(db::Connection& conn, const std::string& restaurant_id,
                        const OrderRequest& request) {
    const std::string now = iso_utc(Clock::now());
    // Every request without an edit id shares the kLegacyEdit slot, so the older app's sends are
    // remembered as one edit.
    const std::string edit = request.edit_id.value_or(db::kLegacyEdit);
    ReplayItems items(conn, restaurant_id);

    PlacementFacts facts;
    facts.replay = request.id.has_value();
    std::optional<db::OrderRow> named;
    bool named_by_client_id = false;
    if (request.id) {
        named = db::resolve_order(conn, restaurant_id, *request.id, &named_by_client_id);
        // An id that find_order knows but resolve_order does not resolve for this restaurant is
        // refused, so no second order is created under it.
        if (!named && db::find_order(conn, *request.id))
            throw not_found("Order not found");
        facts.wanted =
            difference(items.quantities(request.items), items.quantities(request.base_items));
        if (named) {
            facts.named = KnownOrder{named->id, named->status == "PENDING"};
            facts.remembered = db::remembered_edit(conn, named->id, edit);
        }
    }
    // The request's table seats only an order the service does not hold yet.
    std::optional<db::TableRow> table;
    if (!named) {
        table = db::resolve_table(conn, restaurant_id, request.table_id);
        if (!table)
            throw not_found("Table not found");
        // The table's order is only ever a fresh PENDING one here, so it is recorded with pending
        // true.
        if (auto pending = pending_order_on(conn, *table))
            facts.pending_on_table = KnownOrder{pending->id, true};
    }

    const auto decision = decide_placement(facts);
    // A replay without a coupon removes the order's coupon only when the terminal knew the
    // order whole: it made the order, or it read it before the edit.
    auto replay_coupon = [&](const db::OrderRow& order, bool knew_order) {
        if (request.coupon_code)
            return requested_coupon(conn, restaurant_id, *request.coupon_code, true);
        return knew_order ? AppliedCoupon{} : stored_coupon(conn, order);
    };
    auto online_coupon = [&] {
        return request.coupon_code
                   ? requested_coupon(conn, restaurant_id, *request.coupon_code, false)
                   : AppliedCoupon{};
    };
    // Write order: the row is inserted, then its lines, then it is seated, and then the row is
    // written again to store the table fields seat_order set on it.
    auto create = [&](const std::vector<db::OrderItemRow>& lines, const AppliedCoupon& coupon,
                      const std::optional<std::string>& client_id) {
        db::OrderRow order;
        order.id = new_uuid();
        order.restaurant_id = restaurant_id;
        order.bill_number = db::take_bill_number(conn, restaurant_id);
        order.status = "PENDING";
        // table is set here, because both creating decisions arise only when no order was named,
        // and that is when the table is resolved.
        order.table_number = table->number;
        order.created_at = order.updated_at = now;
        set_amounts(conn, order, lines, coupon);
        db::insert_order(conn, order, client_id);
        db::replace_order_items(conn, order.id, lines);
        seat_order(conn, order, *table, now);
        db::update_order(conn, order);
        return order;
    };

    switch (decision.kind) {
    case Placement::RefusePaid:
        throw conflict("This order has already been paid");
    case Placement::RefuseTableTaken:
        // table is set here, because this decision needs pending_on_table, which is only filled
        // once the table is resolved.
        throw conflict("Table " + table->number + " is already occupied");
    case Placement::AnswerStored:
        // The stored order is answered by id with 200 and is not written again.
        return {200, decision.order_id};
    case Placement::CreateNew: {
        const auto lines = priced_from_menu(conn, restaurant_id, request.items);
        return {201, create(lines, online_coupon(), std::nullopt).id};
    }
    case Placement::CreateWithClientId: {
        // A new order's lines are the delta applied to an empty list, priced from what the replay
        // carries.
        const auto lines = changed_lines({}, decision.change, request.items, items);
        // knew_order is true for an order the terminal is creating, so a request without a coupon
        // leaves it with none.
        const auto order = create(lines, replay_coupon({}, true), request.id);
        // Remembering the delta means a re-send of this edit finds nothing new to apply.
        db::remember_edit(conn, order.id, edit, facts.wanted);
        return {201, order.id};
    }
    case Placement::ReplaceLines: {
        // The decision came from pending_on_table, which was read just above, so the order is
        // dereferenced without a test.
        auto order = *db::find_order(conn, decision.order_id);
        const auto lines = priced_from_menu(conn, restaurant_id, request.items);
        db::replace_order_items(conn, order.id, lines);
        set_amounts(conn, order, lines, online_coupon());
        // The whole cart holds whatever the older app added offline: a later request of it
        // extends this cart instead of replacing those lines.
        db::remember_edit(conn, order.id, db::kLegacyEdit, {});
        order.updated_at = now;
        seat_order(conn, order, *table, now);
        db::update_order(conn, order);
        return {200, order.id};
    }
    case Placement::ApplyChange: {
        // No seat_order here: the named order stays at the table it holds, whatever tableId the
        // request gives.
        auto order = *named;
        const auto lines = changed_lines(db::list_order_items(conn, order.id), decision.change,
                                         request.items, items);
        db::replace_order_items(conn, order.id, lines);
        set_amounts(conn, order, lines,
                    replay_coupon(order, named_by_client_id || !request.base_items.empty()));
        db::remember_edit(conn, order.id, edit, facts.wanted);
        order.updated_at = now;
        db::update_order(conn, order);
        return {200, order.id};
    }
    }
    // Each Placement value above returns or throws, so only a value outside them reaches this
    // line.
    throw std::logic_error("unhandled placement");
}

void seat_order(db::Connection& conn, db::OrderRow& order, const db::TableRow& table,
                const std::string& now) {
    // The refusal comes before any change, so a conflict leaves both tables and the order as they
    // were.
    if (auto other = pending_order_on(conn, table); other && other->id != order.id)
        throw conflict("Table " + table.number + " is already occupied");
    if (order.table_id != table.id)
        free_table_of(conn, order, now);
    order.table_id = table.id;
    order.table_number = table.number;
    // Only the table row is written here. The caller has to save the order row to store its new
    // table_id and table_number.
    db::set_table_order(conn, table.id, order.id, now);
}

db::OrderRow transfer_order(db::Connection& conn, db::OrderRow order, const db::TableRow& target) {
    if (order.status != "PENDING")
        throw conflict("Only an open order can be moved");
    // Moving an order to its own table is refused, so a transfer always changes the table.
    if (order.table_id == target.id)
        throw conflict("The order is already at this table");
    const std::string now = iso_utc(Clock::now());
    seat_order(conn, order, target, now);
    order.updated_at = now;
    db::update_order(conn, order);
    return order;
}

PaymentRequest read_payment_request(const json& body) {
    PaymentRequest p;
    // An absent, null or blank method defaults to CASH. The 32-byte limit applies to the trimmed
    // text, and the method is stored upper-cased, so "upi" becomes "UPI".
    std::string method = http::trim(http::optional_text(body, "paymentMethod").value_or(""));
    if (method.empty())
        method = "CASH";
    if (method.size() > 32)
        throw bad_request("paymentMethod is too long");
    p.method = http::to_upper(method);
    p.billed_amount = http::optional_number_or_text(body, "billedAmount");
    if (p.billed_amount && (*p.billed_amount < 0 || *p.billed_amount >= kMaxAmount))
        throw bad_request("billedAmount must be from 0 to below 1,000,000,000,000,000");
    if (const auto items = body.find("billedItems"); items != body.end() && !items->is_null()) {
        // Billed lines are compared only inside the amount check, so they are refused without an
        // amount.
        if (!p.billed_amount)
            throw bad_request("billedItems needs billedAmount");
        std::vector<BilledLine> lines;
        for (const auto& l : lines_from(*items, "billedItems", true)) {
            if (!l.price)
                throw bad_request("Each billed item needs its price");
            lines.push_back({l.menu_item_id, l.quantity, *l.price});
        }
        p.billed_items = std::move(lines);
    }
    p.paid_ago_ms = http::optional_integer(body, "paidAgoMs");
    if (p.paid_ago_ms && *p.paid_ago_ms < 0)
        throw bad_request("paidAgoMs must be 0 or more");
    return p;
}

db::OrderRow complete_order(db::Connection& conn, db::OrderRow order,
                            const PaymentRequest& payment) {
    if (payment.billed_amount) {
        const int64_t now_comes_to = paise_of(order.final_amount);
        const int64_t billed = paise_of(*payment.billed_amount);
        // Example: a final_amount of 262.499 and a billed 262.5 both give 26250 paise and match. A
        // change to the lines since billing fails the same_lines test.
        if (now_comes_to != billed ||
            (payment.billed_items && !same_lines(conn, order, *payment.billed_items))) {
            throw conflict("This order now comes to ₹" + rupees_text(now_comes_to) + ", not the ₹" +
                           rupees_text(billed) + " billed");
        }
    }
    // The bill check runs before this return. A repeat payment of a completed order with a
    // different bill is refused, and an identical repeat returns the order unchanged.
    if (order.status == "COMPLETED")
        return order;
    const auto now = Clock::now();
    auto paid = now;
    if (payment.paid_ago_ms) {
        // Example: a paidAgoMs of ten days is cut to seven days back.
        paid -= std::min(std::chrono::milliseconds{*payment.paid_ago_ms}, kMaxBackDating);
        // Never before the order was taken.
        if (const auto created = parse_iso_utc(order.created_at); created && paid < *created)
            paid = std::min(*created, now);
    }
    order.status = "COMPLETED";
    if (payment.method)
        order.payment_method = payment.method;
    order.completed_at = iso_utc(paid);
    order.updated_at = iso_utc(now);
    db::update_order(conn, order);
    // The table is freed after the order is saved, with the same timestamp as updated_at.
    free_table_of(conn, order, order.updated_at);
    return order;
}

} // namespace plovani::domain
