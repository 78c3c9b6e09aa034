#include "domain/order_placement.hpp"

#include "domain/money.hpp"

#include <algorithm>
#include <set>

namespace plovani::domain {

Quantities difference(const Quantities& a, const Quantities& b) {
    Quantities out;
    for (const auto& [key, quantity] : a)
        out[key] += quantity;
    for (const auto& [key, quantity] : b)
        out[key] -= quantity;
    std::erase_if(out, [](const auto& entry) { return entry.second == 0; });
    return out;
}

PlacementDecision decide_placement(const PlacementFacts& f) {
    if (!f.replay) {
        if (f.pending_on_table)
            return {Placement::ReplaceLines, f.pending_on_table->id, {}};
        return {Placement::CreateNew, {}, {}};
    }
    if (f.named) {
        Quantities change = difference(f.wanted, f.remembered);
        if (!f.named->pending) {
            return {
                change.empty() ? Placement::AnswerStored : Placement::RefusePaid, f.named->id, {}};
        }
        return {Placement::ApplyChange, f.named->id, std::move(change)};
    }
    if (f.pending_on_table)
        return {Placement::RefuseTableTaken, f.pending_on_table->id, {}};
    return {Placement::CreateWithClientId, {}, difference(f.wanted, {})};
}

std::vector<PlannedLine> apply_change(const std::vector<CurrentLine>& current,
                                      const Quantities& change,
                                      const std::vector<std::pair<LineKey, double>>& prices) {
    std::vector<PlannedLine> lines;
    for (size_t i = 0; i < current.size(); ++i) {
        const auto& c = current[i];
        lines.push_back({i, c.menu_item_id, c.price, c.quantity});
    }
    for (const auto& [key, quantity] : change) {
        if (quantity >= 0)
            continue;
        int64_t take = -quantity;
        auto take_from = [&](auto matches) {
            for (auto it = lines.rbegin(); it != lines.rend() && take > 0; ++it) {
                if (it->menu_item_id != key.item || !matches(*it))
                    continue;
                const int64_t taken = std::min(take, it->quantity);
                it->quantity -= taken;
                take -= taken;
            }
        };
        if (key.paise)
            take_from([&](const PlannedLine& l) { return paise_of(l.price) == *key.paise; });
        take_from([](const PlannedLine&) { return true; });
    }
    std::erase_if(lines, [](const PlannedLine& l) { return l.quantity <= 0; });
    std::set<LineKey> added;
    for (const auto& [key, price] : prices) {
        const auto wanted = change.find(key);
        if (wanted == change.end() || wanted->second <= 0 || !added.insert(key).second)
            continue;
        auto same = std::find_if(lines.rbegin(), lines.rend(), [&](const PlannedLine& l) {
            return l.menu_item_id == key.item && paise_of(l.price) == paise_of(price);
        });
        if (same != lines.rend())
            same->quantity += wanted->second;
        else
            lines.push_back({std::nullopt, key.item, price, wanted->second});
    }
    return lines;
}

} // namespace plovani::domain
