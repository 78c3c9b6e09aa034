// A database written under the older placement rule keeps its meaning after the upgrade.
#include "db/connection.hpp"
#include "db/migrations.hpp"
#include "migrations_embedded.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace db = plovani::db;

// Writes three migrations by hand and stamps the schema as version 3, the state an older app's
// database is in. It then fills that database with rows under the older placement rule, where each
// line carries an offline_extension flag. Finally it runs apply_migrations and checks what the
// later migrations derive from those rows.
TEST(Migrations, OfflineExtensionsBecomeTheOlderAppsRememberedEdit) {
    // The process id in the file name keeps concurrent test runs from sharing one database file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("plovani-migration-" + std::to_string(::getpid()) + ".db");
    // Clears any file an earlier, interrupted run left at the same path, so the schema is built
    // from empty.
    std::filesystem::remove(path);
    {
        db::Connection conn(path.string());
        // Only the first three entries of kMigrations are run here, so the tables have the older
        // shape that the INSERTs below write into.
        for (int i = 0; i < 3; ++i)
            conn.exec(db::kMigrations[i].sql);
        // Records version 3 as the schema's version, the state apply_migrations is then run from.
        conn.exec("PRAGMA user_version = 3");
        // Three orders: 'online' has two flagged naan lines (2 and 1), 'offline' has a client_id
        // and no flags, 'plain' has neither. The expected rows below follow from them: every line
        // of 'offline' (chai 3, naan 1), the flagged naan of 'online' summed to 2 + 1 = 3, and
        // nothing from 'plain' or from online's unflagged chai.
        conn.exec(R"sql(
            INSERT INTO restaurants (id, name, created_at, updated_at) VALUES ('r', 'R', 't', 't');
            INSERT INTO coupons (id, restaurant_id, code, discount_percentage, created_at, updated_at)
                VALUES ('c', 'r', 'TEN', 10, 't', 't');
            INSERT INTO orders (id, restaurant_id, table_number, bill_number, status,
                                discount_amount, total_amount, tax_amount, final_amount, client_id,
                                created_at, updated_at)
            VALUES ('online', 'r', '1', 1, 'PENDING', 0, 0, 0, 0, NULL, 't', 't'),
                   ('offline', 'r', '2', 2, 'PENDING', 0, 0, 0, 0, 'client-1', 't', 't'),
                   ('plain', 'r', '3', 3, 'PENDING', 0, 0, 0, 0, NULL, 't', 't');
            INSERT INTO order_items (id, order_id, position, menu_item_id, name, image,
                                     category_name, price, quantity, offline_extension)
            VALUES ('1', 'online', 0, 'chai', 'Chai', '', '', 40, 1, 0),
                   ('2', 'online', 1, 'naan', 'Naan', '', '', 50, 2, 1),
                   ('3', 'online', 2, 'naan', 'Naan', '', '', 50, 1, 1),
                   ('4', 'offline', 0, 'chai', 'Chai', '', '', 40, 3, 0),
                   ('5', 'offline', 1, 'naan', 'Naan', '', '', 50, 1, 0),
                   ('6', 'plain', 0, 'chai', 'Chai', '', '', 40, 1, 0);
        )sql");
        // The upgrade under test, run over the rows just written.
        db::apply_migrations(conn);

        // ...counted per menu item, with no price, as the older app's edits are.
        auto& s = conn.prepare("SELECT order_id, edit_id, menu_item_id, quantity FROM order_edits "
                               "WHERE price_paise IS NULL ORDER BY order_id, menu_item_id");
        // Rows come back ordered by order_id and then menu_item_id, so they can be compared with a
        // fixed list.
        std::vector<std::tuple<std::string, std::string, std::string, int64_t>> rows;
        while (s.step())
            rows.emplace_back(s.text(0), s.text(1), s.text(2), s.integer(3));
        const decltype(rows) expected = {
            {"offline", "", "chai", 3}, {"offline", "", "naan", 1}, {"online", "", "naan", 3}};
        EXPECT_EQ(rows, expected);

        // Six lines went in and six must remain: the migration derives edits from the lines
        // without dropping any.
        auto& lines = conn.prepare("SELECT COUNT(*) FROM order_items");
        ASSERT_TRUE(lines.step());
        EXPECT_EQ(lines.integer(0), 6);
        lines.run();
        // The coupon survived the table's rebuild, and a deleted one frees its code.
        conn.exec("UPDATE coupons SET deleted_at = 't' WHERE id = 'c'");
        conn.exec("INSERT INTO coupons (id, restaurant_id, code, discount_percentage, created_at, "
                  "updated_at) VALUES ('c2', 'r', 'TEN', 15, 't', 't')");
        EXPECT_THROW(conn.exec("INSERT INTO coupons (id, restaurant_id, code, "
                               "discount_percentage, created_at, updated_at) "
                               "VALUES ('c3', 'r', 'TEN', 20, 't', 't')"),
                     db::DbError);
    }
    // Runs after the block above has closed the connection, so the file is no longer in use when
    // it is removed.
    std::filesystem::remove(path);
}
