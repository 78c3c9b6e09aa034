#pragma once
#include "db/connection.hpp"

namespace plovani::db {

// Applies, in file order, every embedded migration newer than the database's user_version.
void apply_migrations(Connection& conn);

} // namespace plovani::db
