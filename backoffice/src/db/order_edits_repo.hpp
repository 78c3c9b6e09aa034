#pragma once
// What each offline edit of an order last changed, per menu item (see the order_edits table).
#include "db/connection.hpp"

#include <cstdint>
#include <map>
#include <string>

namespace plovani::db {

using ItemQuantities = std::map<std::string, int64_t>;

// The edit key of the older app's requests, which name an order but no edit.
inline constexpr const char* kLegacyEdit = "";

ItemQuantities remembered_edit(Connection& conn, const std::string& order_id,
                               const std::string& edit_id);
// Replaces what the edit is remembered to have changed; zero entries are left out.
void remember_edit(Connection& conn, const std::string& order_id, const std::string& edit_id,
                   const ItemQuantities& difference);

} // namespace plovani::db
