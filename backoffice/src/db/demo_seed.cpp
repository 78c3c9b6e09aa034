/*
 * Fills an empty database with one demo restaurant, its categories, menu items, tables, coupons,
 * three users and a support number, all in one transaction. It does nothing when any user exists,
 * so running it on every start adds the demo only once.
 */
#include "db/demo_seed.hpp"

#include "db/categories_repo.hpp"
#include "db/coupons_repo.hpp"
#include "db/menu_items_repo.hpp"
#include "db/restaurants_repo.hpp"
#include "db/settings_repo.hpp"
#include "db/tables_repo.hpp"
#include "db/users_repo.hpp"
#include "domain/passwords.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

#include <map>

namespace plovani::db {

bool seed_demo(Connection& conn, const std::string& password) {
    WriteTransaction tx(conn);
    // Returning leaves tx uncommitted, and its destructor rolls back, so nothing is written.
    if (count_users(conn) > 0)
        return false;
    const std::string now = iso_utc(Clock::now());
    // The password is hashed once, and all three demo users share it.
    const std::string hash = domain::hash_password(password);

    RestaurantRow r{new_uuid(),
                    "Plovani Demo Bistro",
                    "12 Harbour Road, Kochi",
                    "+91 484 000 0000",
                    "32ABCDE1234F1Z5",
                    5.0,
                    now,
                    now};
    insert_restaurant(conn, r);

    // Maps each category name to its new id, so each menu item below links to the category named
    // in its DemoItem.
    std::map<std::string, std::string> category_ids;
    for (const char* name : {"Starters", "Mains", "Drinks"}) {
        CategoryRow c{new_uuid(), r.id, name, now, now};
        insert_category(conn, c, std::nullopt);
        category_ids[name] = c.id;
    }
    struct DemoItem {
        const char* name;
        double price;
        const char* category;
        const char* image;
    };
    const DemoItem items[] = {
        {"Paneer Tikka", 250, "Starters", "🧀"}, {"Veg Spring Roll", 180, "Starters", "🥢"},
        {"Butter Chicken", 320, "Mains", "🍗"},     {"Veg Biryani", 100, "Mains", "🍛"},
        {"Butter Naan", 50, "Mains", "🫓"},      {"Masala Chai", 40, "Drinks", "☕"},
        {"Fresh Lime Soda", 60, "Drinks", "🍋"},
    };
    for (const auto& i : items) {
        MenuItemRow m{new_uuid(), r.id,   category_ids[i.category],
                      i.category, i.name, i.price,
                      i.image,    "",     true,
                      now,        now};
        insert_menu_item(conn, m, std::nullopt);
    }
    // Eight tables named 1 to 8, each with 4 and status EMPTY.
    for (int n = 1; n <= 8; ++n) {
        insert_table(conn,
                     {new_uuid(), r.id, std::to_string(n), 4, "EMPTY", std::nullopt, now, now},
                     std::nullopt);
    }
    insert_coupon(conn, {new_uuid(), r.id, "WELCOME10", 10, true, now, now}, std::nullopt);
    insert_coupon(conn, {new_uuid(), r.id, "HALF50", 50, true, now, now}, std::nullopt);

    // The super admin has no restaurant id, while admin and staff belong to the demo restaurant.
    insert_user(conn, {new_uuid(), std::nullopt, "Network Admin", kDemoSuperEmail, "SUPER_ADMIN",
                       hash, now, now});
    insert_user(conn, {new_uuid(), r.id, "Demo Admin", kDemoAdminEmail, "ADMIN", hash, now, now});
    insert_user(conn, {new_uuid(), r.id, "Demo Staff", kDemoStaffEmail, "STAFF", hash, now, now});
    write_setting(conn, "supportNumber", "+91 484 111 2222");
    // Commits every insert above at once; a throw before this point leaves none of them.
    tx.commit();
    return true;
}

} // namespace plovani::db
