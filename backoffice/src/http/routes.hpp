#pragma once
#include "http/router.hpp"

namespace plovani::http {

// Literal paths (analytics/global, validate, bulk, bulk-delete) are registered before the
// {id} paths of the same resource, as the first matching pattern wins.
void register_auth_routes(Router& r);
void register_settings_routes(Router& r);
void register_restaurant_routes(Router& r);
void register_user_routes(Router& r);
void register_table_routes(Router& r);
void register_menu_routes(Router& r);
void register_coupon_routes(Router& r);
void register_order_routes(Router& r);
// After the others: a batch performs its calls through the routes already registered.
void register_sync_routes(Router& r);

inline constexpr const char* kId = "([^/]+)";

} // namespace plovani::http
