/*
 * Makes the placement decisions without touching storage. difference builds the per-key deltas
 * that PlacementFacts carry, and decide_placement maps those facts onto a single Placement.
 * apply_change turns a delta into the order's new line list. In that list, each line's kept index
 * names the current line it continues, and a line without one is new.
 */
#include "domain/order_placement.hpp"

#include "domain/money.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace plovani::domain {

// Keys found only in b come out negative. Example: a {x:3} and b {x:1, y:2} give {x:2, y:-2}, and
// keys that cancel to zero are dropped.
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
    // A difference against an empty map only strips zero entries from wanted.
    return {Placement::CreateWithClientId, {}, difference(f.wanted, {})};
}

std::vector<PlannedLine> apply_change(const std::vector<CurrentLine>& current,
                                      const Quantities& change,
                                      const std::vector<std::pair<LineKey, double>>& prices) {
    std::vector<PlannedLine> lines;
    std::vector<int64_t> paise; // each line's unit price in paise, computed once
    // The lines of each item, and of each item at each price, in order: a take goes from the
    // back, and a line it empties is dropped from the back once reached, so every line is
    // passed at most once per list whatever the change.
    std::map<std::string, std::vector<size_t>> of_item;
    std::map<std::pair<std::string, int64_t>, std::vector<size_t>> of_item_price;
    for (size_t i = 0; i < current.size(); ++i) {
        const auto& c = current[i];
        // lines is indexed like current, so each line's kept index is its position in current.
        lines.push_back({i, c.menu_item_id, c.price, c.quantity});
        paise.push_back(paise_of(c.price));
        of_item[c.menu_item_id].push_back(i);
        of_item_price[{c.menu_item_id, paise.back()}].push_back(i);
    }
    auto take_from = [&lines](std::vector<size_t>& stack, int64_t& take) {
        while (take > 0 && !stack.empty()) {
            auto& line = lines[stack.back()];
            // A line whose quantity is zero or negative gives nothing up; it is only popped.
            const int64_t taken = std::min(take, std::max<int64_t>(line.quantity, 0));
            line.quantity -= taken;
            take -= taken;
            if (line.quantity <= 0)
                stack.pop_back();
        }
    };
    for (const auto& [key, quantity] : change) {
        if (quantity >= 0)
            continue;
        int64_t take = -quantity;
        // Example: item x has a line of 2 at 12000 paise and a line of 3 at 10000, and the change
        // is -3 keyed at 12000. The first line gives 2, and the remaining 1 comes off the 10000
        // line, leaving it at 2.
        if (key.paise) {
            if (auto at = of_item_price.find({key.item, *key.paise}); at != of_item_price.end())
                take_from(at->second, take);
        }
        // The two stacks share lines, so a line emptied through one is met at zero through the
        // other and is just popped.
        if (auto at = of_item.find(key.item); at != of_item.end())
            take_from(at->second, take);
    }
    // The last remaining line of each item and price, which an added quantity joins.
    std::map<std::pair<std::string, int64_t>, size_t> last_at;
    std::vector<PlannedLine> kept;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].quantity <= 0)
            continue;
        // Lines are visited in order, so each item and price ends up mapped to its latest
        // remaining line.
        last_at[{lines[i].menu_item_id, paise[i]}] = kept.size();
        kept.push_back(std::move(lines[i]));
    }
    std::set<LineKey> added;
    for (const auto& [key, price] : prices) {
        const auto wanted = change.find(key);
        // Only a key's first entry in prices counts. A positive change whose key has no entry in
        // prices adds nothing.
        if (wanted == change.end() || wanted->second <= 0 || !added.insert(key).second)
            continue;
        // Joining goes by paise, not by the double, so 120.0 and 120.004 both round to 12000 and
        // count as one price.
        const std::pair<std::string, int64_t> joins{key.item, paise_of(price)};
        if (auto same = last_at.find(joins); same != last_at.end()) {
            kept[same->second].quantity += wanted->second;
        } else {
            last_at.emplace(joins, kept.size());
            kept.push_back({std::nullopt, key.item, price, wanted->second});
        }
    }
    return kept;
}

} // namespace plovani::domain
