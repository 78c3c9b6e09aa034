#pragma once
// What a POST /orders means, decided from what the service already holds. Nothing here reads or
// writes: the caller gathers the facts (on the writer, so that two requests for one table or one
// order decide one after the other) and acts on the decision.
//
// An online request (no order id) carries the whole cart:
//  1. the table holds a PENDING order -> that order's lines become the request's lines;
//  2. the table is free -> a new order.
// A replay (an order id, made offline) says what it replaces: its edit wants the lines `items`
// where the terminal knew the service to hold `baseItems`, so it changes the order by
// D = items - baseItems. The service remembers the D each edit last applied and applies only what
// differs from it, so a re-send, a lost answer or a grown cart counts nothing twice, and lines
// placed meanwhile, online or by another terminal, stay. A request of the older app (an id, no
// edit id) is one fixed edit with an empty base.
//  - the id names a PENDING order -> apply D minus the remembered D to its lines, at the table
//    where the order is now (a replay never moves an order; its table seats only a new one);
//  - the id names a paid order -> the same D again is a repeat, answered with the stored order;
//    any other change is refused;
//  - the id is unknown -> a new order under that client id, with the lines D.
// A table holds at most one open order: seating a new order on a table that holds another PENDING
// order is refused.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plovani::domain {

// Quantities per menu item; in a difference a quantity may be negative. No zero entries.
using Quantities = std::map<std::string, int64_t>;

// a - b per menu item, without zero entries.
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
    CreateWithClientId, // a replay of an order the service does not hold yet
    ApplyChange,        // a replay of a PENDING order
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

// The order's lines after a change. An added quantity joins the last line of the same item at
// the same unit price, else becomes a new line at the end; a taken quantity comes off the item's
// last lines first, clamped at zero, and a line left at zero goes. `prices` names the unit price
// of every item the change adds to, in the order new lines are appended (the first entry of an
// item counts).
std::vector<PlannedLine> apply_change(const std::vector<CurrentLine>& current,
                                      const Quantities& change,
                                      const std::vector<std::pair<std::string, double>>& prices);

} // namespace plovani::domain
