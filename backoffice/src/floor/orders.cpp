#include "floor/orders.hpp"

#include "db/coupons_repo.hpp"
#include "db/menu_items_repo.hpp"
#include "db/order_edits_repo.hpp"
#include "db/restaurants_repo.hpp"
#include "domain/fields.hpp"
#include "domain/money.hpp"
#include "domain/order_placement.hpp"
#include "domain/pricing.hpp"
#include "domain/refusal.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <set>

namespace plovani::floor {

using namespace plovani::domain;
using nlohmann::json;

namespace {

constexpr int64_t kMaxQuantity = 10000;
constexpr size_t kMaxEditId = 100;
constexpr size_t kMaxPaymentMethod = 32;
constexpr size_t kMaxLines = 500;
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
        RequestedLine line{domain::require_text(item, "menuItemId"),
                           domain::require_integer(item, "quantity"), std::nullopt};
        if (line.quantity < 1 || line.quantity > kMaxQuantity)
            throw bad_request("quantity must be between 1 and 10000");
        if (with_prices) {
            line.price = domain::optional_price(item, "price");
        }
        out.push_back(std::move(line));
    }
    return out;
}

std::optional<std::string> non_empty_text(const json& body, const char* key) {
    auto v = domain::optional_text(body, key);
    if (v && domain::trim(*v).empty())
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
    if (!coupon || (!replay && !coupon->is_active))
        throw bad_request("Coupon " + code + " is not valid");
    return {coupon->code, coupon->discount_percentage};
}

// The coupon an order already carries at the percentage its amounts were computed with; for an
// order from before that was recorded, the coupon's, else read back from its own amounts.
AppliedCoupon stored_coupon(db::Connection& conn, const db::OrderRow& order) {
    if (!order.coupon_code)
        return {};
    if (order.coupon_percentage)
        return {order.coupon_code, *order.coupon_percentage};
    if (auto c = db::find_coupon_by_code(conn, order.restaurant_id, *order.coupon_code,
                                         db::Deleted::Included)) {
        return {order.coupon_code, c->discount_percentage};
    }
    return {order.coupon_code,
            coupon_percent_from_amounts(order.total_amount, order.discount_amount)};
}

// Amounts over all the order's lines, with the coupon and the GST rate given, else the
// restaurant's current rate; both rates are kept on the order.
void set_amounts(db::Connection& conn, db::OrderRow& order,
                 const std::vector<db::OrderItemRow>& lines, const AppliedCoupon& coupon,
                 std::optional<double> gst_percentage) {
    std::vector<PricedLine> priced;
    for (const auto& l : lines)
        priced.push_back({l.price, l.quantity});
    if (!gst_percentage) {
        if (const auto rest = db::find_restaurant(conn, order.restaurant_id))
            gst_percentage = rest->gst_percentage;
    }
    const auto totals = compute_order_totals(priced, coupon.percent, gst_percentage);
    order.coupon_code = coupon.code;
    order.coupon_percentage =
        coupon.code ? std::optional<double>(coupon.percent) : std::optional<double>();
    order.gst_rate = totals.gst_rate;
    order.total_amount = totals.subtotal;
    order.discount_amount = totals.discount;
    order.tax_amount = totals.tax;
    order.final_amount = totals.total;
}

std::optional<db::OrderRow> pending_order_on(db::Connection& conn, const db::TableRow& table) {
    if (!table.current_order_id)
        return std::nullopt;
    auto o = db::find_order(conn, *table.current_order_id);
    if (!o || o->status != "PENDING")
        return std::nullopt;
    return o;
}

void free_table_of(db::Connection& conn, const db::OrderRow& order, const std::string& now) {
    if (!order.table_id)
        return;
    auto t = db::find_table(conn, *order.table_id);
    if (t && t->current_order_id == order.id)
        db::set_table_order(conn, t->id, std::nullopt, now);
}

db::OrderItemRow line_of(const db::MenuItemRow& item, double price, int64_t quantity) {
    return {new_ordered_uuid(), item.id, item.name, item.image,
            item.category_name, price,   quantity};
}

// Lines priced from the service's own live menu, one per requested line.
std::vector<db::OrderItemRow> priced_from_menu(db::Connection& conn,
                                               const std::string& restaurant_id,
                                               const std::vector<RequestedLine>& lines) {
    std::vector<db::OrderItemRow> out;
    std::map<std::string, std::optional<db::MenuItemRow>> menu;
    for (const auto& line : lines) {
        auto found = menu.find(line.menu_item_id);
        if (found == menu.end()) {
            found = menu.emplace(line.menu_item_id,
                                 db::resolve_menu_item(conn, restaurant_id, line.menu_item_id))
                        .first;
        }
        const auto& item = found->second;
        if (!item)
            throw bad_request("Menu item " + line.menu_item_id + " not found");
        out.push_back(line_of(*item, item->price, line.quantity));
    }
    return out;
}

// A request's view of the menu: its ids resolve to the service's items, deleted ones included,
// and an id the menu no longer holds still names the order's own lines of it.
class RequestItems {
  public:
    RequestItems(db::Connection& conn, std::string restaurant_id,
                 const std::vector<db::OrderItemRow>& current)
        : conn_(conn), restaurant_id_(std::move(restaurant_id)), current_(current) {
        for (size_t i = 0; i < current_.size(); ++i)
            last_own_[current_[i].menu_item_id] = i;
    }

    // The key a requested id counts under: the service's item id where there is one.
    std::string key(const std::string& id) {
        auto& item = lookup(id);
        return item ? item->id : id;
    }
    const std::optional<db::MenuItemRow>& item(const std::string& key) { return lookup(key); }
    // The order's own last line of the item, if any.
    const db::OrderItemRow* own_line(const std::string& key) const {
        const auto at = last_own_.find(key);
        return at == last_own_.end() ? nullptr : &current_[at->second];
    }
    // The unit price a requested line stands for: the one it carries, else the menu's, else
    // that of the order's own line of the item.
    double unit_price(const RequestedLine& l) {
        if (l.price)
            return *l.price;
        const std::string k = key(l.menu_item_id);
        if (const auto& i = item(k))
            return i->price;
        if (const auto* own = own_line(k))
            return own->price;
        throw bad_request("Menu item " + l.menu_item_id + " not found");
    }
    // The live menu's price, for what an online placement adds.
    double menu_price(const std::string& key) {
        auto found = live_prices_.find(key);
        if (found == live_prices_.end()) {
            const auto live = db::resolve_menu_item(conn_, restaurant_id_, key);
            found =
                live_prices_.emplace(key, live ? std::optional(live->price) : std::nullopt).first;
        }
        if (!found->second)
            throw bad_request("Menu item " + key + " not found");
        return *found->second;
    }

    Quantities quantities(const std::vector<RequestedLine>& lines, bool per_price) {
        Quantities out;
        for (const auto& l : lines) {
            out[per_price ? LineKey(key(l.menu_item_id), paise_of(unit_price(l)))
                          : LineKey(key(l.menu_item_id))] += l.quantity;
        }
        return out;
    }

    // Each requested item once, in request order, with the unit price the request carries for
    // it (that of its last line carrying one).
    std::vector<std::pair<std::string, std::optional<double>>>
    carried_prices(const std::vector<RequestedLine>& lines) {
        std::vector<std::pair<std::string, std::optional<double>>> out;
        std::map<std::string, size_t> at;
        for (const auto& l : lines) {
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
            found = cache_
                        .emplace(id, db::resolve_menu_item(conn_, restaurant_id_, id,
                                                           db::Deleted::Included))
                        .first;
        }
        return found->second;
    }

    db::Connection& conn_;
    std::string restaurant_id_;
    const std::vector<db::OrderItemRow>& current_;
    std::map<std::string, size_t> last_own_;
    std::map<std::string, std::optional<db::MenuItemRow>> cache_;
    std::map<std::string, std::optional<double>> live_prices_;
};

// How a request's change is counted and priced.
struct ChangeRule {
    bool per_price; // D per (menu item, unit price), else per menu item
    bool online;    // what it adds takes the live menu's price, else the price it carries
};

// The unit price of every key the change adds to, in request order. A replay keeps the price it
// carries (else the menu's, else that of the order's own line); an online placement takes the
// live menu's.
std::vector<std::pair<LineKey, double>> added_prices(const Quantities& change,
                                                     const std::vector<RequestedLine>& requested,
                                                     RequestItems& items, ChangeRule rule) {
    std::vector<std::pair<LineKey, double>> prices;
    std::set<LineKey> priced;
    auto adds = [&](const LineKey& k) {
        const auto wanted = change.find(k);
        return wanted != change.end() && wanted->second > 0;
    };
    auto listed = [&](const LineKey& k) { return priced.count(k) > 0; };
    auto price = [&](const LineKey& k, double unit) {
        prices.emplace_back(k, unit);
        priced.insert(k);
    };
    if (rule.per_price) {
        for (const auto& l : requested) {
            const LineKey k(items.key(l.menu_item_id), paise_of(items.unit_price(l)));
            if (adds(k) && !listed(k))
                price(k, rule.online ? items.menu_price(k.item) : items.unit_price(l));
        }
    } else {
        for (const auto& [key, carried] : items.carried_prices(requested)) {
            const LineKey k(key);
            if (!adds(k))
                continue;
            if (rule.online) {
                price(k, items.menu_price(key));
                continue;
            }
            const auto& item = items.item(key);
            const db::OrderItemRow* own = items.own_line(key);
            if (!item && !own)
                throw bad_request("Menu item " + key + " not found");
            price(k, carried ? *carried : item ? item->price : own->price);
        }
    }
    for (const auto& [k, quantity] : change) {
        // What the change adds but the request no longer lists (an edit whose base moved) keeps
        // the price it was counted at, else the one the order holds for the item.
        if (quantity <= 0 || listed(k))
            continue;
        if (k.paise) {
            price(k, static_cast<double>(*k.paise) / 100);
            continue;
        }
        const auto& item = items.item(k.item);
        const db::OrderItemRow* own = items.own_line(k.item);
        if (!item && !own)
            throw bad_request("Menu item " + k.item + " not found");
        price(k, own ? own->price : item->price);
    }
    return prices;
}

// The order's lines after a change. A new line takes a snapshot of its item from the menu or, for
// an item the menu no longer holds at all, from the order's own line of it.
std::vector<db::OrderItemRow> changed_lines(const std::vector<db::OrderItemRow>& current,
                                            const Quantities& change,
                                            const std::vector<RequestedLine>& requested,
                                            RequestItems& items, ChangeRule rule) {
    const auto prices = added_prices(change, requested, items, rule);
    std::vector<CurrentLine> now;
    for (const auto& l : current)
        now.push_back({l.menu_item_id, l.price, l.quantity});
    std::vector<db::OrderItemRow> out;
    for (const auto& planned : apply_change(now, change, prices)) {
        if (planned.kept) {
            auto line = current[*planned.kept];
            line.quantity = planned.quantity;
            out.push_back(std::move(line));
        } else if (const auto& item = items.item(planned.menu_item_id)) {
            out.push_back(line_of(*item, planned.price, planned.quantity));
        } else {
            const db::OrderItemRow* own = items.own_line(planned.menu_item_id);
            if (!own)
                throw bad_request("Menu item " + planned.menu_item_id + " not found");
            auto line = *own;
            line.id = new_ordered_uuid();
            line.price = planned.price;
            line.quantity = planned.quantity;
            out.push_back(std::move(line));
        }
    }
    return out;
}

// What an order may hold after any change, as a request may carry it.
void check_order_bounds(const std::vector<db::OrderItemRow>& lines) {
    if (lines.size() > kMaxLines)
        throw bad_request("An order holds at most 500 lines");
    for (const auto& l : lines) {
        if (l.quantity > kMaxQuantity)
            throw bad_request("An order line holds a quantity of at most 10000");
    }
}

Quantities from_stored(const db::EditQuantities& stored) {
    Quantities out;
    for (const auto& [line, quantity] : stored)
        out[LineKey(line.menu_item_id, line.price_paise)] = quantity;
    return out;
}

db::EditQuantities to_stored(const Quantities& q) {
    db::EditQuantities out;
    for (const auto& [key, quantity] : q)
        out[{key.item, key.paise}] = quantity;
    return out;
}

// A sum of quantities that no order reaches stays at its largest value instead of wrapping.
void add_quantity(int64_t& sum, int64_t quantity) {
    if (__builtin_add_overflow(sum, quantity, &sum))
        sum = std::numeric_limits<int64_t>::max();
}

// Whether the order's lines are the bill's: quantities summed per menu item and unit price.
bool same_lines(db::Connection& conn, const db::OrderRow& order, const BillQuantities& shown) {
    BillQuantities held;
    for (const auto& l : db::list_order_items(conn, order.id))
        add_quantity(held[{l.menu_item_id, paise_of(l.price)}], l.quantity);
    return held == shown;
}

// The bill's lines: bounded only by what an order may hold, since it lists an order as stored
// (orders grown before the bounds on whole orders included).
std::vector<BilledLine> billed_lines_from(const json& list) {
    if (!list.is_array())
        throw bad_request("billedItems must be a list");
    std::vector<BilledLine> out;
    out.reserve(list.size());
    for (const auto& item : list) {
        if (!item.is_object())
            throw bad_request("Each item must be an object");
        BilledLine line{domain::require_text(item, "menuItemId"),
                        domain::require_integer(item, "quantity"), 0};
        if (line.quantity < 1)
            throw bad_request("A billed quantity must be 1 or more");
        const auto price = domain::optional_price(item, "price");
        if (!price)
            throw bad_request("Each billed item needs its price");
        line.price = *price;
        out.push_back(std::move(line));
    }
    return out;
}

} // namespace

OrderRequest read_order_request(const json& body) {
    OrderRequest r;
    r.restaurant_id = domain::optional_text(body, "restaurantId");
    r.id = non_empty_text(body, "id");
    r.edit_id = non_empty_text(body, "editId");
    r.online = domain::optional_bool(body, "online").value_or(false);
    if (r.edit_id && !r.id)
        throw bad_request("editId needs the order's id");
    if (r.edit_id)
        domain::check_length(*r.edit_id, "editId", kMaxEditId);
    if (r.online && r.id && !r.edit_id)
        throw bad_request("An online order's id needs its editId");
    r.table_id = domain::require_text(body, "tableId");
    const auto items = body.find("items");
    if (items == body.end())
        throw bad_request("items must be a list");
    // A request without an id is priced from the menu alone; one with an id counts its change
    // with the prices it carries.
    r.items = lines_from(*items, "items", r.id.has_value());
    if (r.items.empty())
        throw bad_request("An order needs at least one item");
    if (r.edit_id) {
        const auto base = body.find("baseItems");
        const bool listed = base != body.end() && !base->is_null();
        if (listed)
            r.base_items = lines_from(*base, "baseItems", true);
        // An edit of the current app lists its base with prices ([] for a new order); the older
        // app's base lines carry none.
        r.per_price = (listed || r.online) &&
                      std::all_of(r.base_items.begin(), r.base_items.end(),
                                  [](const RequestedLine& l) { return l.price.has_value(); });
    }
    if (auto code = domain::optional_text(body, "couponCode")) {
        const std::string c = domain::to_upper(domain::trim(*code));
        if (!c.empty())
            r.coupon_code = c;
    }
    // What a replay says of its bill and its time; an online placement is priced and dated by
    // the service.
    if (!r.id || r.online)
        return r;
    const bool percentage_sent = body.contains("couponPercentage");
    const bool rate_sent = body.contains("gstRate") && !body["gstRate"].is_null();
    if (percentage_sent || rate_sent) {
        BilledRates rates;
        rates.coupon_percentage = domain::optional_number(body, "couponPercentage");
        if (rates.coupon_percentage &&
            (*rates.coupon_percentage < 1 || *rates.coupon_percentage > 100)) {
            throw bad_request("couponPercentage must be from 1 to 100");
        }
        if (rates.coupon_percentage && !r.coupon_code)
            throw bad_request("couponPercentage needs its couponCode");
        rates.coupon_sent = percentage_sent;
        // 0 or none is the app's default rate, as its bill had it.
        const auto gst = domain::optional_number(body, "gstRate");
        if (gst && (*gst < 0 || *gst > 100))
            throw bad_request("gstRate must be from 0 to 100");
        rates.gst_rate = gst_rate_of(gst);
        r.rates = rates;
    }
    r.placed_ago_ms = domain::optional_integer(body, "placedAgoMs");
    if (r.placed_ago_ms && *r.placed_ago_ms < 0)
        throw bad_request("placedAgoMs must be 0 or more");
    return r;
}

PlacedOrder place_order(db::Connection& conn, const std::string& restaurant_id,
                        const OrderRequest& request) {
    const auto clock_now = Clock::now();
    const std::string now = iso_utc(clock_now);
    const std::string edit = request.edit_id.value_or(db::kLegacyEdit);
    const bool replay = request.id && !request.online;

    PlacementFacts facts;
    facts.replay = request.id.has_value();
    std::optional<db::OrderRow> named;
    bool named_by_client_id = false;
    std::vector<db::OrderItemRow> current;
    ChangeRule rule{request.per_price, request.online};
    if (request.id) {
        named = db::resolve_order(conn, restaurant_id, *request.id, &named_by_client_id);
        if (!named && db::find_order(conn, *request.id))
            throw not_found("Order not found");
        if (named) {
            current = db::list_order_items(conn, named->id);
            facts.named = KnownOrder{named->id, named->status == "PENDING"};
            facts.remembered = from_stored(db::remembered_edit(conn, named->id, edit));
            // An edit first counted per menu item goes on being counted so.
            if (std::any_of(facts.remembered.begin(), facts.remembered.end(),
                            [](const auto& e) { return !e.first.paise; })) {
                rule.per_price = false;
            }
        }
    }
    RequestItems items(conn, restaurant_id, current);
    if (request.id) {
        facts.wanted = difference(items.quantities(request.items, rule.per_price),
                                  items.quantities(request.base_items, rule.per_price));
    }
    // The request's table seats only an order the service does not hold yet.
    std::optional<db::TableRow> table;
    if (!named) {
        table = db::resolve_table(conn, restaurant_id, request.table_id);
        if (!table)
            throw not_found("Table not found");
        if (auto pending = pending_order_on(conn, *table))
            facts.pending_on_table = KnownOrder{pending->id, true};
    }

    const auto decision = decide_placement(facts);
    auto online_coupon = [&] {
        return request.coupon_code
                   ? requested_coupon(conn, restaurant_id, *request.coupon_code, false)
                   : AppliedCoupon{};
    };
    // A replay's coupon: the one its bill used, when it says so. Otherwise one without a coupon
    // removes the order's coupon only when the terminal knew the order whole: it made the
    // order, or it read it before the edit.
    auto coupon_for = [&](const db::OrderRow& order, bool knew_order) {
        if (!replay)
            return online_coupon();
        if (request.rates && request.rates->coupon_sent) {
            return request.rates->coupon_percentage
                       ? AppliedCoupon{request.coupon_code, *request.rates->coupon_percentage}
                       : AppliedCoupon{};
        }
        if (request.coupon_code)
            return requested_coupon(conn, restaurant_id, *request.coupon_code, true);
        return knew_order ? AppliedCoupon{} : stored_coupon(conn, order);
    };
    // A replay that says which rate its bill used is priced at it; anything else at the
    // restaurant's current rate.
    const std::optional<double> gst =
        replay && request.rates ? std::optional<double>(request.rates->gst_rate) : std::nullopt;
    auto create = [&](const std::vector<db::OrderItemRow>& lines, const AppliedCoupon& coupon,
                      const std::optional<std::string>& client_id) {
        db::OrderRow order;
        order.id = new_ordered_uuid();
        order.restaurant_id = restaurant_id;
        order.bill_number = db::take_bill_number(conn, restaurant_id);
        order.status = "PENDING";
        order.table_number = table->number;
        order.created_at = order.updated_at = now;
        // An order a replay creates counts from when it was taken on the terminal.
        if (replay && request.placed_ago_ms) {
            order.created_at =
                iso_utc(clock_now - std::min(std::chrono::milliseconds{*request.placed_ago_ms},
                                             kMaxBackDating));
        }
        set_amounts(conn, order, lines, coupon, gst);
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
        throw conflict("Table " + table->number + " is already occupied");
    case Placement::AnswerStored:
        return {200, decision.order_id};
    case Placement::CreateNew: {
        const auto lines = priced_from_menu(conn, restaurant_id, request.items);
        return {201, create(lines, online_coupon(), std::nullopt).id};
    }
    case Placement::CreateWithClientId: {
        const auto lines = changed_lines({}, decision.change, request.items, items, rule);
        check_order_bounds(lines);
        const auto order = create(lines, coupon_for({}, true), request.id);
        db::remember_edit(conn, order.id, edit, to_stored(facts.wanted));
        return {201, order.id};
    }
    case Placement::ReplaceLines: {
        auto order = *db::find_order(conn, decision.order_id);
        const auto lines = priced_from_menu(conn, restaurant_id, request.items);
        db::replace_order_items(conn, order.id, lines);
        set_amounts(conn, order, lines, online_coupon(), std::nullopt);
        // The whole cart holds whatever the older app added offline: a later request of it
        // extends this cart instead of replacing those lines.
        db::remember_edit(conn, order.id, db::kLegacyEdit, {});
        order.updated_at = now;
        seat_order(conn, order, *table, now);
        db::update_order(conn, order);
        return {200, order.id};
    }
    case Placement::ApplyChange: {
        auto order = *named;
        const auto lines = changed_lines(current, decision.change, request.items, items, rule);
        check_order_bounds(lines);
        db::replace_order_items(conn, order.id, lines);
        set_amounts(conn, order, lines,
                    coupon_for(order, named_by_client_id || !request.base_items.empty()), gst);
        db::remember_edit(conn, order.id, edit, to_stored(facts.wanted));
        order.updated_at = now;
        db::update_order(conn, order);
        return {200, order.id};
    }
    }
    throw std::logic_error("unhandled placement");
}

void seat_order(db::Connection& conn, db::OrderRow& order, const db::TableRow& table,
                const std::string& now) {
    if (auto other = pending_order_on(conn, table); other && other->id != order.id)
        throw conflict("Table " + table.number + " is already occupied");
    if (order.table_id != table.id)
        free_table_of(conn, order, now);
    order.table_id = table.id;
    order.table_number = table.number;
    db::set_table_order(conn, table.id, order.id, now);
}

db::OrderRow transfer_order(db::Connection& conn, db::OrderRow order, const db::TableRow& target) {
    if (order.status != "PENDING")
        throw conflict("Only an open order can be moved");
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
    std::string method = domain::trim(domain::optional_text(body, "paymentMethod").value_or(""));
    if (method.empty())
        method = "CASH";
    domain::check_length(method, "paymentMethod", kMaxPaymentMethod);
    p.method = domain::to_upper(method);
    p.billed_amount = domain::optional_number_or_text(body, "billedAmount");
    if (p.billed_amount && (*p.billed_amount < 0 || *p.billed_amount >= kMaxAmount))
        throw bad_request("billedAmount must be from 0 to below 1,000,000,000,000,000");
    if (const auto items = body.find("billedItems"); items != body.end() && !items->is_null()) {
        if (!p.billed_amount)
            throw bad_request("billedItems needs billedAmount");
        p.billed_items = billed_lines_from(*items);
    }
    p.paid_ago_ms = domain::optional_integer(body, "paidAgoMs");
    if (p.paid_ago_ms && *p.paid_ago_ms < 0)
        throw bad_request("paidAgoMs must be 0 or more");
    return p;
}

BillQuantities bill_quantities(db::Connection& conn, const std::string& restaurant_id,
                               const std::vector<BilledLine>& billed) {
    std::map<std::string, std::string> keys; // each id once
    BillQuantities shown;
    for (const auto& l : billed) {
        auto key = keys.find(l.menu_item_id);
        if (key == keys.end()) {
            const auto item =
                db::resolve_menu_item(conn, restaurant_id, l.menu_item_id, db::Deleted::Included);
            key = keys.emplace(l.menu_item_id, item ? item->id : l.menu_item_id).first;
        }
        add_quantity(shown[{key->second, paise_of(l.price)}], l.quantity);
    }
    return shown;
}

db::OrderRow complete_order(db::Connection& conn, db::OrderRow order, const PaymentRequest& payment,
                            const std::optional<BillQuantities>& bill) {
    if (payment.billed_amount) {
        const int64_t now_comes_to = paise_of(order.final_amount);
        const int64_t billed = paise_of(*payment.billed_amount);
        const bool lines_differ =
            now_comes_to == billed && payment.billed_items &&
            !same_lines(conn, order,
                        bill ? *bill
                             : bill_quantities(conn, order.restaurant_id, *payment.billed_items));
        if (now_comes_to != billed || lines_differ) {
            throw conflict("This order now comes to ₹" + rupees_text(now_comes_to) + ", not the ₹" +
                           rupees_text(billed) + " billed");
        }
    }
    if (order.status == "COMPLETED")
        return order;
    const auto now = Clock::now();
    auto paid = now;
    if (payment.paid_ago_ms) {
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
    free_table_of(conn, order, order.updated_at);
    return order;
}

} // namespace plovani::floor
