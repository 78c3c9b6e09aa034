#pragma once
// What a POST /orders means, decided from what the service already holds:
//  1. no id, the table has a PENDING order -> that order's lines become the request's lines
//     (an online update always sends the whole cart);
//  2. no id, the table is free -> a new order;
//  3. an id this service issued for a PENDING order -> the request's lines replace the lines
//     an earlier case 3 added (the offline extension), the lines placed online stay: the
//     payload carries only the lines added offline, but all of them, since the offline cart is
//     cumulative and the app may re-send it;
//  4. an id unknown to the service (made offline) -> a new order that remembers the client id;
//     a later request with that client id gets the same order with its lines replaced by the
//     request's (an offline order's payload always holds the whole offline order), or, once it
//     is paid, the paid order unchanged, so a replay never makes a duplicate.
#include <optional>
#include <string>

namespace plovani::domain {

struct KnownOrder {
    std::string id;
    bool pending;
};

struct PlacementFacts {
    bool request_has_id = false;
    std::optional<KnownOrder> by_service_id;
    std::optional<KnownOrder> by_client_id;
    std::optional<KnownOrder> pending_on_table;
};

enum class Placement {
    ReplaceLines,       // cases 1 and the repeat of 4
    AddLines,           // case 3: online lines kept, offline extension replaced
    CreateNew,          // case 2
    CreateWithClientId, // case 4
    AnswerStored,       // a repeat of 4 after payment
    RefuseCompleted,    // an id of ours for an order already paid
};

struct PlacementDecision {
    Placement kind;
    std::string order_id; // the order acted on, when there is one
};

inline PlacementDecision decide_placement(const PlacementFacts& f) {
    if (f.request_has_id) {
        if (f.by_service_id) {
            return {f.by_service_id->pending ? Placement::AddLines : Placement::RefuseCompleted,
                    f.by_service_id->id};
        }
        if (f.by_client_id) {
            return {f.by_client_id->pending ? Placement::ReplaceLines : Placement::AnswerStored,
                    f.by_client_id->id};
        }
        return {Placement::CreateWithClientId, {}};
    }
    if (f.pending_on_table)
        return {Placement::ReplaceLines, f.pending_on_table->id};
    return {Placement::CreateNew, {}};
}

} // namespace plovani::domain
