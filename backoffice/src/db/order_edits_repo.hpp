#pragma once
// What each offline edit of an order last changed (see the order_edits table).
#include "db/connection.hpp"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace plovani::db {

// A line of an edit: its menu item and, when the edit counts per price, the unit price in paise.
struct EditLine {
    std::string menu_item_id;
    std::optional<int64_t> price_paise;
    auto operator<=>(const EditLine&) const = default;
};
using EditQuantities = std::map<EditLine, int64_t>;

// The edit key of the older app's requests, which name an order but no edit.
inline constexpr const char* kLegacyEdit = "";

EditQuantities remembered_edit(Connection& conn, const std::string& order_id,
                               const std::string& edit_id);
// Replaces what the edit is remembered to have changed; zero entries are left out.
void remember_edit(Connection& conn, const std::string& order_id, const std::string& edit_id,
                   const EditQuantities& difference);

} // namespace plovani::db
