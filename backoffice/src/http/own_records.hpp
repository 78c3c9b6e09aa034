#pragma once
// The caller's records named by an id in a path or a body: the service's id, or the client id
// the record was created with, within the caller's restaurant (db/record_ids.hpp). Any other id,
// a foreign one included, is a 404.
#include "db/categories_repo.hpp"
#include "db/coupons_repo.hpp"
#include "db/menu_items_repo.hpp"
#include "db/orders_repo.hpp"
#include "db/tables_repo.hpp"
#include "http/router.hpp"

#include <string>

namespace plovani::http {

db::OrderRow own_order(Call& c, const std::string& id);
db::TableRow own_table(Call& c, const std::string& id);
db::CategoryRow own_category(Call& c, const std::string& id,
                             db::Deleted deleted = db::Deleted::Excluded);
db::MenuItemRow own_menu_item(Call& c, const std::string& id,
                              db::Deleted deleted = db::Deleted::Excluded);
db::CouponRow own_coupon(Call& c, const std::string& id,
                         db::Deleted deleted = db::Deleted::Excluded);

} // namespace plovani::http
