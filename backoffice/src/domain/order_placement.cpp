#include "domain/order_placement.hpp"

#include <algorithm>
#include <set>

namespace plovani::domain {

Quantities difference(const Quantities& a, const Quantities& b) {
    Quantities out;
    for (const auto& [item, quantity] : a)
        out[item] += quantity;
    for (const auto& [item, quantity] : b)
        out[item] -= quantity;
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
                                      const std::vector<std::pair<std::string, double>>& prices) {
    std::vector<PlannedLine> lines;
    for (size_t i = 0; i < current.size(); ++i) {
        const auto& c = current[i];
        lines.push_back({i, c.menu_item_id, c.price, c.quantity});
    }
    for (const auto& [item, quantity] : change) {
        if (quantity >= 0)
            continue;
        int64_t take = -quantity;
        for (auto it = lines.rbegin(); it != lines.rend() && take > 0; ++it) {
            if (it->menu_item_id != item)
                continue;
            const int64_t taken = std::min(take, it->quantity);
            it->quantity -= taken;
            take -= taken;
        }
    }
    std::erase_if(lines, [](const PlannedLine& l) { return l.quantity <= 0; });
    std::set<std::string> added;
    for (const auto& [item, price] : prices) {
        const auto wanted = change.find(item);
        if (wanted == change.end() || wanted->second <= 0 || !added.insert(item).second)
            continue;
        auto same = std::find_if(lines.rbegin(), lines.rend(), [&](const PlannedLine& l) {
            return l.menu_item_id == item && l.price == price;
        });
        if (same != lines.rend())
            same->quantity += wanted->second;
        else
            lines.push_back({std::nullopt, item, price, wanted->second});
    }
    return lines;
}

} // namespace plovani::domain
