#pragma once
// What a POST /orders means, decided from what the service already holds. Nothing here reads or
// writes: the caller gathers the facts (on the writer, so that two requests for one table or one
// order decide one after the other) and acts on the decision.
//
// A request without an order id carries the whole cart:
//  1. the table holds a PENDING order -> that order's lines become the request's lines;
//  2. the table is free -> a new order.
// A request with an order id (a replay made offline, or an online placement of the current app)
// says what it replaces: its edit wants the lines `items` where the terminal knew the service to
// hold `baseItems`, so it changes the order by D = items - baseItems. The service remembers the
// D each edit last applied and applies only what differs from it, so a re-send, a lost answer or
// a grown cart counts nothing twice, and lines placed meanwhile, online or by another terminal,
// stay. A request of the older app (an id, no edit id) is one fixed edit with an empty base.
//  - the id names a PENDING order -> apply D minus the remembered D to its lines, at the table
//    where the order is now (a replay never moves an order; its table seats only a new one);
//  - the id names a paid order -> the same D again is a repeat, answered with the stored order;
//    any other change is refused;
//  - the id is unknown -> a new order under that client id, with the lines D.
// D counts per menu item and unit price when the base lines carry their prices, so a line taken
// off at one price and the same item added at another are two changes; the older app's edits
// count per menu item.
// A table holds at most one open order: seating a new order on a table that holds another PENDING
// order is refused.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plovani::domain {

// A line as a difference counts it: its menu item and, when counted per price, the unit price
// in paise.
struct LineKey {
    LineKey(std::string item, std::optional<int64_t> paise = std::nullopt)
        : item(std::move(item)), paise(paise) {}
    LineKey(const char* item) : item(item) {}
    std::string item;
    std::optional<int64_t> paise;
    auto operator<=>(const LineKey&) const = default;
};

// Quantities per line key; in a difference a quantity may be negative. No zero entries.
using Quantities = std::map<LineKey, int64_t>;

// a - b per key, without zero entries.
Quantities difference(const Quantities& a, const Quantities& b);

struct KnownOrder {
    std::string id;
    bool pending;
};

struct PlacementFacts {
    bool replay = false;                        // the request names an order
    std::optional<KnownOrder> named;            // the order it names, when the service holds it
    std::optional<KnownOrder> pending_on_table; // the PENDING order the request's table holds
                                                // (not read for an order the service holds)
    Quantities wanted;                          // the request's D
    Quantities remembered;                      // the D its edit last applied to the named order
};

enum class Placement {
    ReplaceLines,       // case 1
    CreateNew,          // case 2
    CreateWithClientId, // a request naming an order the service does not hold yet
    ApplyChange,        // a request naming a PENDING order
    AnswerStored,       // a repeat of an edit already applied to a paid order
    RefusePaid,         // a change to a paid order
    RefuseTableTaken,   // a new order for a table that holds another PENDING order
};

struct PlacementDecision {
    Placement kind;
    std::string order_id; // the order acted on, or the one holding the table when refused
    Quantities change;    // what to apply to the order's lines
};

PlacementDecision decide_placement(const PlacementFacts& f);

struct CurrentLine {
    std::string menu_item_id;
    double price;
    int64_t quantity;
};

// A line of the order after a change: `kept` is the index of the current line it continues.
struct PlannedLine {
    std::optional<size_t> kept;
    std::string menu_item_id;
    double price;
    int64_t quantity;
};

// The order's lines after a change. A taken quantity comes off the item's lines at the key's
// price first (when the key has one), then off its other lines, last lines first, clamped at
// zero, and a line left at zero goes. An added quantity joins the last line of the same item at
// the same unit price to the paisa, else becomes a new line at the end. `prices` names the unit
// price of every key the change adds to, in the order new lines are appended (the first entry of
// a key counts).
std::vector<PlannedLine> apply_change(const std::vector<CurrentLine>& current,
                                      const Quantities& change,
                                      const std::vector<std::pair<LineKey, double>>& prices);

} // namespace plovani::domain
