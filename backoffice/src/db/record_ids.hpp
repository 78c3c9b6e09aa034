#pragma once
// How a caller's id names a record. The app makes records offline under ids of its own and keeps
// using them in later requests, so a restaurant's record answers to the service's id and to the
// client id it was created with; a caller without a restaurant (a super-administrator) names
// records by the service's id only.
#include <optional>
#include <string>

namespace plovani::db {

// Whether lookups also see deleted records, which stay for the history that names them.
enum class Deleted { Excluded, Included };

template <class ById, class ByClientId>
auto resolve_record(const std::optional<std::string>& restaurant_id, const std::string& id,
                    ById by_id, ByClientId by_client_id) -> decltype(by_id(id)) {
    if (auto row = by_id(id); row && (!restaurant_id || row->restaurant_id == *restaurant_id))
        return row;
    if (!restaurant_id)
        return std::nullopt;
    return by_client_id(*restaurant_id, id);
}

} // namespace plovani::db
