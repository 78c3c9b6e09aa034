/*
 * Tests the user, restaurant, settings, coupon and menu endpoints, with a fresh test service and
 * demo world for each test. Calls use the world's tokens for staff, the restaurant admin, the
 * other restaurant's admin and the super administrator, and the tests check what each role may do.
 * Many read the database directly to see what a request stored, refused or only marked deleted.
 * The menu tests compare each served list with rows read from menu_items, so a list served after
 * any write must match the stored rows.
 */
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace plovani::testing;

namespace {

class Records : public ::testing::Test {
  protected:
    TestService svc;
    DemoWorld w{svc};
};

TEST_F(Records, AdminAddsStaffWithTheGeneratedLoginOnly) {
    // The sent email and role are ignored. The login is built from the lower-cased name and the
    // restaurant's name lower-cased without spaces, and the role is STAFF.
    auto a = svc.call("POST", "/api/users", w.admin_token,
                      {{"name", "Cashier"},
                       {"email", " Cashier@Ignored "},
                       {"password", "till1234"},
                       {"restaurantId", w.rid},
                       {"role", "ADMIN"}});
    ASSERT_EQ(a.status, 201) << a.raw;
    EXPECT_EQ(a.body["email"], "cashier.plovanidemobistro@plovani.staff");
    EXPECT_EQ(a.body["role"], "STAFF");
    EXPECT_EQ(a.body["restaurantId"], w.rid);
    EXPECT_NO_THROW(svc.login("cashier.plovanidemobistro@plovani.staff", "till1234"));

    // An admin naming another restaurant gets 404.
    auto foreign = svc.call(
        "POST", "/api/users", w.admin_token,
        {{"name", "X"}, {"email", "x"}, {"password", "123456"}, {"restaurantId", w.other_rid}});
    EXPECT_EQ(foreign.status, 404);
    // The super administrator may not add staff at all: 403.
    EXPECT_EQ(
        svc.call("POST", "/api/users", w.super_token,
                 {{"name", "X"}, {"email", "x"}, {"password", "123456"}, {"restaurantId", w.rid}})
            .status,
        403);

    auto users = svc.call("GET", "/api/users?restaurantId=" + w.rid, w.admin_token).body;
    // The admin, the demo staff user and the new cashier, with the admin listed first.
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0]["role"], "ADMIN");

    const std::string id = a.body["id"];
    // Staff may not delete users. The other admin does not see this user (404), and an admin may
    // not delete their own account (409).
    EXPECT_EQ(svc.call("DELETE", "/api/users/" + id, w.staff_token).status, 403);
    EXPECT_EQ(svc.call("DELETE", "/api/users/" + id, w.other_admin_token).status, 404);
    EXPECT_EQ(svc.call("DELETE", "/api/users/" + w.admin_id, w.admin_token).status, 409);
    EXPECT_EQ(svc.call("DELETE", "/api/users/" + id, w.admin_token).status, 200);
    // The row is gone, not merely marked.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM users WHERE id = '" + id + "'"), 0);
}

TEST_F(Records, PasswordChangesOnlyForOneselfOrByTheSuperAdministrator) {
    // An admin may not set a staff member's password (403); the staff member may set their own.
    EXPECT_EQ(svc.call("PATCH", "/api/users/" + w.staff_id + "/password", w.admin_token,
                       {{"password", "newpass1"}})
                  .status,
              403);
    EXPECT_EQ(svc.call("PATCH", "/api/users/" + w.staff_id + "/password", w.staff_token,
                       {{"password", "newpass1"}})
                  .status,
              200);
    EXPECT_NO_THROW(svc.login("staff@plovani.demo", "newpass1"));
    // The super administrator may reset the other restaurant's admin, after which only the new
    // password logs in.
    EXPECT_EQ(svc.call("PATCH", "/api/users/" + w.other_admin_id + "/password", w.super_token,
                       {{"password", "rotated9"}})
                  .status,
              200);
    EXPECT_NO_THROW(svc.login("owner2@venue.test", "rotated9"));
    EXPECT_THROW(svc.login("owner2@venue.test", "secret99"), std::runtime_error);
    // The network resets restaurant admins only.
    svc.db().exec("INSERT INTO users (id, restaurant_id, name, email, role, password_hash, "
                  "created_at, updated_at) VALUES ('super-2', NULL, 'Second', "
                  "'second@plovani.demo', 'SUPER_ADMIN', 'unused', '', '')");
    for (const std::string& id : {w.staff_id, std::string("super-2")}) {
        auto a = svc.call("PATCH", "/api/users/" + id + "/password", w.super_token,
                          {{"password", "taken-over"}});
        EXPECT_EQ(a.status, 403) << id;
    }
    // The placeholder hash is untouched, so the refused resets wrote nothing.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM users WHERE password_hash = 'unused'"), 1);
    // The super administrator's own login is unaffected.
    EXPECT_NO_THROW(svc.login("super@plovani.demo", kPassword));
}

TEST_F(Records, AChangedPasswordEndsTheAccountsOtherSessions) {
    // A second session of the same admin, opened before the change.
    const std::string second = svc.login("admin@plovani.demo", kPassword);
    ASSERT_EQ(svc.call("PATCH", "/api/users/" + w.admin_id + "/password", w.admin_token,
                       {{"password", "changed1"}})
                  .status,
              200);
    // The session that made the change stays; the one elsewhere ends.
    EXPECT_EQ(svc.call("GET", "/api/tables", w.admin_token).status, 200);
    // 401 marks the other session as ended.
    EXPECT_EQ(svc.call("GET", "/api/tables", second).status, 401);
    // A reset by the network ends all of them.
    const std::string third = svc.login("admin@plovani.demo", "changed1");
    ASSERT_EQ(svc.call("PATCH", "/api/users/" + w.admin_id + "/password", w.super_token,
                       {{"password", "changed2"}})
                  .status,
              200);
    // This time the admin's current session ends too.
    EXPECT_EQ(svc.call("GET", "/api/tables", w.admin_token).status, 401);
    EXPECT_EQ(svc.call("GET", "/api/tables", third).status, 401);
    // Only the admin's account is affected; the staff session goes on.
    EXPECT_EQ(svc.call("GET", "/api/tables", w.staff_token).status, 200);
}

TEST_F(Records, RestaurantSettingsByRole) {
    // The admin keeps the billing data; the name stays the network's.
    auto billing = svc.call("PATCH", "/api/restaurants/" + w.rid + "/settings", w.admin_token,
                            {{"name", "Plovani Demo Bistro"},
                             {"gstNumber", "29XYZ"},
                             {"gstPercentage", "12.5"},
                             {"address", "New Road"},
                             {"phone", "123"},
                             {"gst_number", "29XYZ"},
                             {"gst_percentage", "12.5"}});
    ASSERT_EQ(billing.status, 200) << billing.raw;
    auto read = svc.call("GET", "/api/restaurants/" + w.rid, w.staff_token).body;
    EXPECT_EQ(read["gst_number"], "29XYZ");
    // 12.5 was sent as text, is read back as a number and is readable under both key spellings.
    EXPECT_DOUBLE_EQ(read["gst_percentage"], 12.5);
    EXPECT_DOUBLE_EQ(read["gstPercentage"], 12.5);
    EXPECT_EQ(read["address"], "New Road");
    // The admin's screen shows the name read-only and sends it along; it is ignored.
    auto named = svc.call("PATCH", "/api/restaurants/" + w.rid + "/settings", w.admin_token,
                          {{"name", "Hijacked"}});
    EXPECT_EQ(named.status, 200) << named.raw;
    EXPECT_EQ(svc.call("GET", "/api/restaurants/" + w.rid, w.staff_token).body["name"],
              "Plovani Demo Bistro");
    // An admin's email change is refused with 403, while the name change above was dropped with
    // 200.
    EXPECT_EQ(svc.call("PATCH", "/api/restaurants/" + w.rid + "/settings", w.admin_token,
                       {{"email", "me@else.where"}})
                  .status,
              403);

    // The super administrator may rename and re-email a restaurant. The email is stored
    // lower-cased and becomes its admin's login, with the password unchanged.
    auto venue = svc.call("PATCH", "/api/restaurants/" + w.other_rid + "/settings", w.super_token,
                          {{"name", "Renamed Venue"}, {"email", "Boss@Venue.test"}});
    ASSERT_EQ(venue.status, 200) << venue.raw;
    EXPECT_NO_THROW(svc.login("boss@venue.test", "secret99"));
    // Each restaurant is listed with its users: the demo restaurant at index 0 and the other at 1.
    auto list = svc.call("GET", "/api/restaurants", w.super_token).body;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]["name"], "Renamed Venue");
    EXPECT_EQ(list[1]["users"][0]["email"], "boss@venue.test");
    EXPECT_EQ(list[0]["users"][0]["role"], "ADMIN");
}

TEST_F(Records, DeletingARestaurantTakesItsDataAndUsers) {
    auto cat = svc.call("POST", "/api/categories", w.other_admin_token, {{"name", "Food"}});
    svc.call("POST", "/api/menu-items", w.other_admin_token,
             {{"name", "Dosa"}, {"price", 80}, {"categoryId", cat.body["id"]}});
    // Deleting the other restaurant removes its row, its admin and its menu items.
    ASSERT_EQ(svc.call("DELETE", "/api/restaurants/" + w.other_rid, w.super_token).status, 200);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM restaurants"), 1);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM users WHERE email = 'owner2@venue.test'"), 0);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM menu_items WHERE name = 'Dosa'"), 0);
    // The deleted admin's token is no longer accepted.
    EXPECT_EQ(svc.call("GET", "/api/tables", w.other_admin_token).status, 401);
}

TEST_F(Records, SupportNumberIsPublicAndSetByTheNetwork) {
    // Read without a token.
    EXPECT_EQ(svc.call("GET", "/api/system-settings").body["supportNumber"], "+91 484 111 2222");
    // The PUT body nests its values under settings.
    ASSERT_EQ(svc.call("PUT", "/api/system-settings", w.super_token,
                       {{"settings", {{"supportNumber", "+91 99"}}}})
                  .status,
              200);
    EXPECT_EQ(svc.call("GET", "/api/system-settings").body["supportNumber"], "+91 99");
}

TEST_F(Records, CouponsValidateByCodeAndRestaurant) {
    // A code with characters that have meaning in a query string.
    auto created =
        svc.call("POST", "/api/coupons", w.admin_token,
                 {{"code", "A&B +#1"}, {"discountPercentage", 12.5}, {"restaurantId", w.rid}});
    ASSERT_EQ(created.status, 201) << created.raw;
    EXPECT_EQ(created.body["isActive"], true);
    auto list = svc.call("GET", "/api/coupons", w.staff_token).body;
    EXPECT_EQ(list[0]["code"], "A&B +#1");
    // The code is sent lower-cased and percent-encoded, and still matches, so the lookup ignores
    // case.
    auto ok = svc.call("GET", "/api/coupons/validate?code=a%26b%20%2B%231&restaurantId=" + w.rid,
                       w.staff_token);
    ASSERT_EQ(ok.status, 200) << ok.raw;
    EXPECT_DOUBLE_EQ(ok.body["discountPercentage"], 12.5);
    // Without restaurantId, the other admin's lookup stays in their own restaurant, which has no
    // WELCOME10.
    auto foreign = svc.call("GET", "/api/coupons/validate?code=WELCOME10", w.other_admin_token);
    EXPECT_EQ(foreign.status, 404);
    EXPECT_TRUE(foreign.body["message"].is_string());
    ASSERT_EQ(
        svc.call("DELETE", "/api/coupons/" + created.body["id"].get<std::string>(), w.admin_token)
            .status,
        200);
    // Once deleted, the coupon no longer validates.
    EXPECT_EQ(svc.call("GET", "/api/coupons/validate?code=a%26b%20%2B%231", w.staff_token).status,
              404);
}

// Deleted menu records stay for the orders that name them, and nothing else sees them.
TEST_F(Records, DeletedMenuRecordsAreGoneFromEveryReadButKept) {
    // Finds WELCOME10's id in the coupon list.
    std::string welcome;
    for (const auto& c : svc.call("GET", "/api/coupons", w.admin_token).body) {
        if (c["code"] == "WELCOME10")
            welcome = c["id"];
    }
    const std::string chai = w.item("Masala Chai");
    ASSERT_EQ(svc.call("DELETE", "/api/coupons/" + welcome, w.admin_token).status, 200);
    ASSERT_EQ(svc.call("DELETE", "/api/menu-items/" + chai, w.admin_token).status, 200);
    // The third category in list order, Drinks, as the later checks on category names show.
    const std::string drinks = svc.call("GET", "/api/categories", w.admin_token).body[2]["id"];
    ASSERT_EQ(svc.call("DELETE", "/api/categories/" + drinks, w.admin_token).status, 200);

    struct Row {
        const char* what;
        std::string method, path;
        json body;
        int status;
    };
    // Repeated deletes answer 200, and writes naming deleted records are refused. A deleted
    // coupon's code is free for a new coupon.
    const std::vector<Row> rows = {
        {"validate the deleted coupon", "GET", "/api/coupons/validate?code=WELCOME10", nullptr,
         404},
        {"delete the coupon again", "DELETE", "/api/coupons/" + welcome, nullptr, 200},
        {"edit the deleted item", "PATCH", "/api/menu-items/" + chai, {{"price", 45}}, 404},
        {"delete the item again", "DELETE", "/api/menu-items/" + chai, nullptr, 200},
        {"delete the category again", "DELETE", "/api/categories/" + drinks, nullptr, 200},
        {"add an item to the deleted category",
         "POST",
         "/api/menu-items",
         {{"name", "Tea"}, {"price", 30}, {"categoryId", drinks}},
         400},
        {"a new coupon under the freed code",
         "POST",
         "/api/coupons",
         {{"code", "WELCOME10"}, {"discountPercentage", 15}},
         201},
    };
    for (const auto& row : rows) {
        // Rows with a null body are sent without one.
        const auto a = row.body.is_null() ? svc.call(row.method, row.path, w.admin_token)
                                          : svc.call(row.method, row.path, w.admin_token, row.body);
        EXPECT_EQ(a.status, row.status) << row.what << ": " << a.raw;
    }
    auto bulk = svc.call("POST", "/api/menu-items/bulk-delete", w.admin_token, {{"ids", {chai}}});
    // The item was already deleted, so the bulk delete counts 0.
    EXPECT_EQ(bulk.body["count"], 0);
    for (const auto& m : svc.call("GET", "/api/menu-items", w.staff_token).body)
        EXPECT_NE(m["category"]["name"], "Drinks") << m["name"];
    for (const auto& c : svc.call("GET", "/api/categories", w.staff_token).body)
        EXPECT_NE(c["id"], drinks);
    auto coupons = svc.call("GET", "/api/coupons", w.staff_token).body;
    ASSERT_EQ(coupons.size(), 2u);
    EXPECT_DOUBLE_EQ(svc.call("GET", "/api/coupons/validate?code=WELCOME10", w.staff_token)
                         .body["discountPercentage"],
                     15);
    // Two rows carry the code WELCOME10, the deleted one and the new one, so deletion keeps the
    // row.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM coupons WHERE code = 'WELCOME10'"), 2);
    // Two menu rows are marked deleted but stay stored.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM menu_items WHERE deleted_at IS NOT NULL"), 2);
}

TEST_F(Records, MenuBulkImportMatchesCategoriesAndBulkDeleteSkipsForeignIds) {
    // Category names are matched after trimming and ignoring case. " pizza " makes pizza, Pizza
    // joins it, drinks joins the existing Drinks, and an empty name goes to General.
    auto bulk = svc.call("POST", "/api/menu-items/bulk", w.admin_token,
                         {{"restaurantId", w.rid},
                          {"items",
                           {{{"name", "Margherita"},
                             {"price", 299},
                             {"category", " pizza "},
                             {"image", "🍕"},
                             {"description", "Classic"},
                             {"isAvailable", true}},
                            {{"name", "Farmhouse"},
                             {"price", "349"},
                             {"category", "Pizza"},
                             {"image", ""},
                             {"description", ""},
                             {"isAvailable", false}},
                            {{"name", "Cola"}, {"price", 40}, {"category", "drinks"}},
                            {{"name", "Mystery"}, {"price", 1}, {"category", ""}}}}});
    ASSERT_EQ(bulk.status, 201) << bulk.raw;
    EXPECT_EQ(bulk.body["count"], 4);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM categories WHERE name IN ('pizza', 'General')"), 2);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM categories WHERE lower(name) = 'drinks'"), 1);
    // The price sent as the text "349" is stored as 349, and isAvailable false is kept.
    EXPECT_EQ(
        svc.count("SELECT COUNT(*) FROM menu_items WHERE name = 'Farmhouse' AND is_available = 0 "
                  "AND price = 349"),
        1);

    auto cat = svc.call("POST", "/api/categories", w.other_admin_token, {{"name", "Food"}});
    auto foreign = svc.call("POST", "/api/menu-items", w.other_admin_token,
                            {{"name", "Dosa"}, {"price", 80}, {"categoryId", cat.body["id"]}});
    // The call names this restaurant's item, a foreign item and an unknown id. Only this
    // restaurant's item is deleted, and the call still answers 200.
    auto del = svc.call("POST", "/api/menu-items/bulk-delete", w.admin_token,
                        {{"ids", {w.item("Masala Chai"), foreign.body["id"], "unknown"}}});
    ASSERT_EQ(del.status, 200);
    // Of the two items, only Dosa stays undeleted.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM menu_items WHERE name IN ('Masala Chai', 'Dosa') "
                        "AND deleted_at IS NULL"),
              1);

    const std::string drinks = svc.call("GET", "/api/categories", w.admin_token).body[2]["id"];
    // Deleting the category marks its items deleted as well, Fresh Lime Soda among them.
    ASSERT_EQ(svc.call("DELETE", "/api/categories/" + drinks, w.admin_token).status, 200);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM menu_items WHERE name = 'Fresh Lime Soda' "
                        "AND deleted_at IS NULL"),
              0);
    // Deleted records stay for the orders that name them.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM menu_items WHERE name = 'Fresh Lime Soda'"), 1);
}

// One case rule and one row numbering with the web app's import: "CAFÉ" and "Café" are one
// category, a refusal names the sheet row the wizard sent, and a picture's address fits.
TEST_F(Records, MenuBulkImportKeysCategoriesByUnicodeCaseAndNamesSheetRows) {
    // A 20-character prefix, 2000 p's and a 4-character suffix give 2024, inside the 2048 limit.
    // Twice this, 4048, is refused further down.
    const std::string address = "https://img.example/" + std::string(2000, 'p') + ".png";
    // 200 characters, 600 bytes in UTF-8, accepted as a name.
    std::string devanagari;
    for (int i = 0; i < 200; ++i)
        devanagari += "क";
    auto bulk = svc.call(
        "POST", "/api/menu-items/bulk", w.admin_token,
        {{"items",
          {{{"name", "Latte"}, {"price", 120}, {"category", "CAFÉ"}, {"row", 2}},
           {{"name", "Mocha"}, {"price", 140}, {"category", "Café"}, {"row", 4}},
           {{"name", devanagari}, {"price", 1}, {"category", "ΣΟΥΠΕΣ"}, {"image", address}},
           {{"name", "Broth"}, {"price", 1}, {"category", "σουπεσ"}}}}});
    ASSERT_EQ(bulk.status, 201) << bulk.raw;
    // Each pair of case forms makes one category.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM categories WHERE name IN ('CAFÉ', 'Café')"), 1);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM categories WHERE name IN ('ΣΟΥΠΕΣ', 'σουπεσ')"), 1);
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM menu_items WHERE length(image) = " +
                        std::to_string(address.size())),
              1);

    // A refused batch must store none of its items, including the valid ones before the bad row.
    const int64_t before = svc.count("SELECT COUNT(*) FROM menu_items");
    struct Refusal {
        json items;
        std::string message;
    };
    // A refusal names the item's row field when one is sent, otherwise its 1-based position: the
    // second item, which has no row, is Row 2.
    const std::vector<Refusal> refusals = {
        {{{{"name", "Ok"}, {"price", 1}, {"row", 2}},
          {{"name", "Soup\nof the day"}, {"price", 1}, {"row", 5}}},
         "Row 5: name must not contain control characters"},
        {{{{"name", "Ok"}, {"price", 1}},
          {{"name", "Pic"}, {"price", 1}, {"image", address + address}}},
         "Row 2: image must be at most 2048 characters"},
        {{{{"name", "Dear"}, {"price", 10000000}, {"row", 9}}},
         "Row 9: price must be below 10,000,000"},
    };
    for (const auto& r : refusals) {
        auto a = svc.call("POST", "/api/menu-items/bulk", w.admin_token, {{"items", r.items}});
        EXPECT_EQ(a.status, 400) << a.raw;
        // value yields "" when no message is present, so a missing message fails the comparison.
        EXPECT_EQ(a.body.value("message", ""), r.message);
    }
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM menu_items"), before);
}

TEST_F(Records, MenuItemsCarryTheirCategoryAndUpdatePartially) {
    auto items = svc.call("GET", "/api/menu-items?restaurantId=" + w.rid, w.staff_token).body;
    // The demo menu has 7 items. The first is a starter, and the third belongs to Mains, which
    // holds 3.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0]["category"]["name"], "Starters");
    EXPECT_TRUE(items[0]["price"].is_number());
    const std::string mains = items[2]["categoryId"];
    EXPECT_EQ(svc.call("GET", "/api/menu-items?categoryId=" + mains, w.staff_token).body.size(),
              3u);

    const std::string id = w.item("Masala Chai");
    // The body also repeats the id. The answer shows the new category.
    auto upd = svc.call("PATCH", "/api/menu-items/" + id, w.admin_token,
                        {{"id", id},
                         {"name", "Ginger Chai"},
                         {"price", 45},
                         {"categoryId", mains},
                         {"image", "🫖"},
                         {"isAvailable", false}});
    ASSERT_EQ(upd.status, 200) << upd.raw;
    EXPECT_EQ(upd.body["category"]["name"], "Mains");
    EXPECT_EQ(upd.body["isAvailable"], false);
    // The list read before the change is not served again.
    auto listed = svc.call("GET", "/api/menu-items", w.staff_token).body;
    // The chai stays at index 5 and shows the edit.
    EXPECT_EQ(listed[5]["name"], "Ginger Chai");
    EXPECT_EQ(listed[5]["category"]["name"], "Mains");
    // With the chai moved in, Mains holds four items, so deleting it leaves 3 of the 7.
    ASSERT_EQ(svc.call("DELETE", "/api/categories/" + mains, w.admin_token).status, 200);
    EXPECT_EQ(svc.call("GET", "/api/menu-items", w.staff_token).body.size(), 3u);
    // Staff may not edit items.
    EXPECT_EQ(svc.call("PATCH", "/api/menu-items/" + id, w.staff_token, {{"price", 1}}).status,
              403);
}

// What a menu list shows of each item, from the answer or from the stored rows.
using MenuLine = std::tuple<std::string, double, std::string, bool>;

// The menu as served, one MenuLine per item in the answer's order.
std::vector<MenuLine> listed_menu(TestService& svc, const std::string& token,
                                  const std::string& query) {
    auto a = svc.call("GET", "/api/menu-items" + query, token);
    EXPECT_EQ(a.status, 200) << a.raw;
    std::vector<MenuLine> out;
    for (const auto& m : a.body) {
        out.emplace_back(m["name"], m["price"], m["category"]["name"], m["isAvailable"]);
    }
    return out;
}

// The undeleted items of a restaurant as stored, optionally for one category, in creation order
// with rowid breaking ties.
std::vector<MenuLine> stored_menu(TestService& svc, const std::string& rid,
                                  const std::optional<std::string>& category) {
    // ?2 IS NULL makes the category filter apply only when a category is bound.
    auto& s =
        svc.db().prepare("SELECT m.name, m.price, c.name, m.is_available FROM menu_items m "
                         "JOIN categories c ON c.id = m.category_id WHERE m.restaurant_id = ?1 "
                         "AND m.deleted_at IS NULL AND (?2 IS NULL OR m.category_id = ?2) "
                         "ORDER BY m.created_at, m.rowid");
    s.bind(1, rid).bind(2, category);
    std::vector<MenuLine> out;
    while (s.step())
        out.emplace_back(s.text(0), s.number(1), s.text(2), s.integer(3) != 0);
    return out;
}

TEST_F(Records, EveryMenuWriteShowsInTheNextList) {
    // The three demo categories in list order.
    auto categories = svc.call("GET", "/api/categories", w.admin_token).body;
    const std::string starters = categories[0]["id"], mains = categories[1]["id"],
                      drinks = categories[2]["id"];
    struct Case {
        const char* write;
        std::function<Answer()> run;
    };
    // Every write changes stored data. They run in order on the same state.
    const std::vector<Case> cases = {
        {"add an item",
         [&] {
             return svc.call("POST", "/api/menu-items", w.admin_token,
                             {{"name", "Dal Makhani"}, {"price", 210}, {"categoryId", mains}});
         }},
        {"rename and reprice",
         [&] {
             return svc.call("PATCH", "/api/menu-items/" + w.item("Butter Naan"), w.admin_token,
                             {{"name", "Garlic Naan"}, {"price", 65}});
         }},
        {"hide an item",
         [&] {
             return svc.call("PATCH", "/api/menu-items/" + w.item("Veg Biryani"), w.admin_token,
                             {{"isAvailable", false}});
         }},
        {"move to another category",
         [&] {
             return svc.call("PATCH", "/api/menu-items/" + w.item("Paneer Tikka"), w.admin_token,
                             {{"categoryId", mains}});
         }},
        {"delete an item",
         [&] {
             return svc.call("DELETE", "/api/menu-items/" + w.item("Butter Chicken"),
                             w.admin_token);
         }},
        {"bulk import",
         [&] {
             return svc.call("POST", "/api/menu-items/bulk", w.admin_token,
                             {{"items",
                               {{{"name", "Kulfi"}, {"price", 90}, {"category", "Desserts"}},
                                {{"name", "Lassi"}, {"price", 70}, {"category", "mains"}}}}});
         }},
        {"bulk delete",
         [&] {
             return svc.call("POST", "/api/menu-items/bulk-delete", w.admin_token,
                             {{"ids", {w.item("Masala Chai"), w.item("Veg Spring Roll")}}});
         }},
        {"delete a category",
         [&] { return svc.call("DELETE", "/api/categories/" + drinks, w.admin_token); }},
    };
    for (const auto& c : cases) {
        // Read each list twice before the write, so that the second read comes from the cache.
        for (const auto& category : {std::optional<std::string>{}, std::optional{mains}}) {
            const std::string query = category ? "?categoryId=" + *category : "";
            listed_menu(svc, w.staff_token, query);
            // Before each write, the served lists must already equal the stored rows.
            ASSERT_EQ(listed_menu(svc, w.staff_token, query), stored_menu(svc, w.rid, category));
        }
        // Snapshot used to prove the write changed stored data, so an unchanged list after it
        // would show a stale one.
        const auto before = stored_menu(svc, w.rid, std::nullopt);
        auto a = c.run();
        // Any 2xx status counts as success, since the writes answer 200 or 201.
        ASSERT_LT(a.status, 300) << c.write << ": " << a.raw;
        ASSERT_NE(stored_menu(svc, w.rid, std::nullopt), before) << c.write;
        EXPECT_EQ(listed_menu(svc, w.staff_token, ""), stored_menu(svc, w.rid, std::nullopt))
            << c.write;
        EXPECT_EQ(listed_menu(svc, w.staff_token, "?categoryId=" + mains),
                  stored_menu(svc, w.rid, mains))
            << c.write;
    }
    // Starters is read only here, after all writes.
    EXPECT_EQ(listed_menu(svc, w.staff_token, "?categoryId=" + starters),
              stored_menu(svc, w.rid, starters));
}

TEST_F(Records, ADeletedRestaurantsMenuIsNotServedFromTheCache) {
    const std::string query = "/api/menu-items?restaurantId=" + w.other_rid;
    ASSERT_EQ(svc.call("GET", query, w.other_admin_token).status, 200);
    // Read twice, so the second answer could come from a cache.
    ASSERT_EQ(svc.call("GET", query, w.other_admin_token).status, 200);
    ASSERT_EQ(svc.call("DELETE", "/api/restaurants/" + w.other_rid, w.super_token).status, 200);
    // Its people went with it; nobody else reads its menu.
    EXPECT_EQ(svc.call("GET", query, w.other_admin_token).status, 401);
    // The super administrator gets 403 for this menu rather than a cached list.
    EXPECT_EQ(svc.call("GET", query, w.super_token).status, 403);
}

} // namespace
