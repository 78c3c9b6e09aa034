/*
 * Declares reading and upserting text settings by key.
 */
#pragma once
#include "db/connection.hpp"

#include <string>

namespace plovani::db {

std::string read_setting(Connection& conn, const std::string& key);
void write_setting(Connection& conn, const std::string& key, const std::string& value);

} // namespace plovani::db
