#pragma once
#include "db/connection.hpp"

#include <string>

namespace plovani::db {

// Fills an empty database with a demo restaurant, its menu, tables, coupons and one user per
// role, all with the given password. Answers false (and changes nothing) when the database
// already holds users.
bool seed_demo(Connection& conn, const std::string& password);

inline constexpr const char* kDemoSuperEmail = "super@plovani.demo";
inline constexpr const char* kDemoAdminEmail = "admin@plovani.demo";
inline constexpr const char* kDemoStaffEmail = "staff@plovani.demo";

} // namespace plovani::db
