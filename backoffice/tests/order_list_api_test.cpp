// GET /api/orders as the exports read it: the whole list at once, or page by page with `limit`
// and the `next` of each page as `cursor`.
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plovani::testing;

namespace {

// Percent-encodes text for use as one query parameter value, so a `next` cursor holding characters
// such as '|' or ':' reaches the service as the page gave it.
std::string encoded(const std::string& text) {
    return httplib::detail::encode_query_param(text);
}

// Each test gets a fresh service and its own demo data; `w` is declared after `svc`, so it is
// built from an already constructed service, since members are initialised in declaration order.
class OrderList : public ::testing::Test {
  protected:
    TestService svc;
    DemoWorld w{svc};

    // n orders of the restaurant written straight into the database, as `prefix`-0 to
    // `prefix`-(n-1): three at a time share their createdAt (a minute apart from 2025-01-01
    // 00:00 UTC, the later with the higher bill number), every fifth has no lines, the others
    // two.
    void seed(const std::string& rid, int n, const std::string& prefix) {
        // The recursive CTE yields i from 0 to n-1, and i / 3 in integer division sets the minute:
        // i = 0..2 at 00:00, i = 3..5 at 00:01, and bill numbers 1000 + i order each group of
        // three. The anchor row SELECT 0 is always produced, so even n of 0 writes the order i =
        // 0.
        svc.db().exec(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
            std::to_string(n) +
            ") INSERT INTO orders (id, restaurant_id, table_id, table_number, bill_number, "
            "status, coupon_code, discount_amount, total_amount, tax_amount, final_amount, "
            "payment_method, created_at, updated_at, completed_at, coupon_percentage, gst_rate) "
            "SELECT '" +
            prefix + "-' || i, '" + rid +
            "', NULL, 'T' || (i % 7), 1000 + i, 'COMPLETED', NULL, 0, i, i * 0.05, i * 1.05, "
            "'CASH', strftime('%Y-%m-%dT%H:%M:%S.000Z', '2025-01-01', '+' || (i / 3) || ' "
            "minutes'), '2025-01-01T00:00:00.000Z', NULL, NULL, 5 FROM n");
        // Every order is crossed with positions 0 and 1, and i % 5 <> 0 leaves i = 0, 5, 10…
        // without lines. For example, A-3 gets A-3-0 (price 10, quantity 1) and A-3-1 (price 11,
        // quantity 2).
        svc.db().exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + "
                      "1 < " +
                      std::to_string(n) +
                      "), p(position) AS (VALUES (0), (1)) INSERT INTO order_items (id, "
                      "order_id, position, menu_item_id, name, image, category_name, price, "
                      "quantity) SELECT '" +
                      prefix + "-' || i || '-' || position, '" + prefix +
                      "-' || i, position, 'dish', 'Dish ' || i || '.' || position, '🍲', "
                      "'Mains', 10 + position, 1 + position FROM n, p WHERE i % 5 <> 0");
    }

    // The query is put after '?' as it stands, so callers encode any value that needs it.
    Answer list(const std::string& query, const std::string& token) {
        return svc.call("GET", "/api/orders?" + query, token);
    }

    // `orders` joins the orders of every page in the order they came; `answers` keeps each page's
    // whole body, so tests can check per-page fields such as `total` and `next`.
    struct Pages {
        json orders = json::array();
        std::vector<json> answers;
    };
    // Every page of the list at `limit`, asked for as the app asks.
    Pages pages(const std::string& query, size_t limit, const std::string& token) {
        // Each request repeats the query and limit and adds the previous page's `next` as the
        // cursor; the first request carries no cursor.
        Pages out;
        std::string cursor;
        for (;;) {
            std::string q = query + "&limit=" + std::to_string(limit);
            if (!cursor.empty())
                q += "&cursor=" + encoded(cursor);
            auto page = list(q, token);
            // A refused page throws with the raw body, so the test fails on the service's own
            // message rather than on a later comparison.
            if (page.status != 200)
                throw std::runtime_error("page refused: " + page.raw);
            for (const auto& o : page.body["orders"])
                out.orders.push_back(o);
            out.answers.push_back(page.body);
            if (page.body["next"].is_null())
                return out;
            cursor = page.body["next"];
            // More than 10000 pages means the cursor keeps leading somewhere, and this turns that
            // into a failure instead of a hang.
            if (out.answers.size() > 10000)
                throw std::runtime_error("the pages never end");
        }
    }
};

// Keeps the list's order, so comparing these vectors checks order as well as membership.
std::vector<std::string> ids(const json& orders) {
    std::vector<std::string> out;
    for (const auto& o : orders)
        out.push_back(o["id"]);
    return out;
}

// prefix-(from-1) down to prefix-to: the seeded orders newest first.
std::vector<std::string> seeded_newest_first(const std::string& prefix, int from, int to = 0) {
    // For example, ("A", 10, 6) gives A-9, A-8, A-7, A-6, and from equal to to gives an empty
    // vector.
    std::vector<std::string> out;
    for (int i = from - 1; i >= to; --i)
        out.push_back(prefix + "-" + std::to_string(i));
    return out;
}

TEST_F(OrderList, ThePagesMakeTheWholeListNewestFirst) {
    // More than the 2,000 orders the service reads at a time for the whole list.
    seed(w.rid, 2005, "A");
    // The other restaurant's orders must never appear in this restaurant's list.
    seed(w.other_rid, 30, "B");
    const std::string query = "restaurantId=" + w.rid;
    auto whole = list(query, w.admin_token);
    ASSERT_EQ(whole.status, 200) << whole.raw.substr(0, 200);
    // Without `limit` the answer is a bare array; with it, an object holding `orders`, `next` and
    // `total`.
    ASSERT_TRUE(whole.body.is_array());
    EXPECT_EQ(ids(whole.body), seeded_newest_first("A", 2005));
    EXPECT_EQ(whole.body[0]["items"].size(), 2u);
    // A-2004 comes first as the latest createdAt with the highest bill number, and its first line
    // is position 0.
    EXPECT_EQ(whole.body[0]["items"][0]["menuItem"]["name"], "Dish 2004.0");
    EXPECT_TRUE(whole.body[4]["items"].empty()); // A-2000, a fifth without lines

    struct Case {
        size_t limit;
        size_t pages;
    };
    // The expected page count is the limit divided into 2005, rounded up: 7 × 286 = 2002 < 2005 ≤
    // 2009 = 7 × 287, and 500 gives 4 full pages plus 5. At a limit of exactly 2005 the single
    // full page must still end with a null `next`.
    for (const Case c : {Case{7, 287}, Case{500, 5}, Case{2005, 1}, Case{5000, 1}}) {
        SCOPED_TRACE("limit " + std::to_string(c.limit));
        const auto read = pages(query, c.limit, w.admin_token);
        // Whole order objects are compared, not only ids, so the paged form must match the whole
        // list field for field.
        EXPECT_EQ(read.orders, whole.body);
        ASSERT_EQ(read.answers.size(), c.pages);
        for (size_t n = 0; n < read.answers.size(); ++n) {
            const auto& page = read.answers[n];
            EXPECT_LE(page["orders"].size(), c.limit);
            // The count of the whole list comes with the first page only.
            if (n == 0)
                EXPECT_EQ(page["total"], 2005);
            else
                EXPECT_FALSE(page.contains("total"));
        }
    }
}

TEST_F(OrderList, EachOrderReadsAsItsOwnReadDoes) {
    auto placed = svc.call("POST", "/api/orders", w.staff_token,
                           {{"restaurantId", w.rid},
                            {"tableId", w.table(2)},
                            {"couponCode", "welcome10"},
                            {"items",
                             {{{"menuItemId", w.item("Veg Biryani")}, {"quantity", 2}},
                              {{"menuItemId", w.item("Masala Chai")}, {"quantity", 1}}}}});
    ASSERT_EQ(placed.status, 201) << placed.raw;
    seed(w.rid, 1, "N");
    // Names as old data or another writer may have left them: quotes, backslashes, control
    // characters, letters beyond ASCII, and bytes that are not UTF-8.
    const std::vector<std::string> names = {"Say \"hi\"",
                                            "back\\slash",
                                            "tab\there",
                                            "line\nbreak",
                                            std::string("nul\x01") + "ctl",
                                            "naïve ☕ 🍲",
                                            "bad \xff byte",
                                            "cut \xe2\x98",
                                            "broken \xf0\x9f\x8dX",
                                            "\xed\xa0\x80 surrogate"};
    // Each name goes into the line's name, image and category name at position 10 + n, after any
    // position the seed uses.
    for (size_t n = 0; n < names.size(); ++n) {
        auto& s = svc.db().prepare(
            "INSERT INTO order_items (id, order_id, position, menu_item_id, name, image, "
            "category_name, price, quantity) VALUES (?, 'N-0', ?, 'dish', ?, ?, ?, 0.1, 3)");
        s.bind(1, "N-odd-" + std::to_string(n))
            .bind(2, static_cast<int64_t>(10 + n))
            .bind(3, names[n])
            .bind(4, names[n])
            .bind(5, names[n])
            .run();
    }
    const std::string query = "restaurantId=" + w.rid;
    auto whole = list(query, w.admin_token);
    ASSERT_EQ(whole.status, 200) << whole.raw.substr(0, 300);
    // A limit of 1 puts each order on its own page.
    const auto paged = pages(query, 1, w.admin_token);
    ASSERT_EQ(whole.body.size(), 2u);
    EXPECT_EQ(paged.orders, whole.body);
    for (const auto& order : whole.body) {
        SCOPED_TRACE(order["id"].get<std::string>());
        // The list's form of each order must equal what GET /api/orders/{id} returns for it.
        auto own = svc.call("GET", "/api/orders/" + order["id"].get<std::string>(), w.admin_token);
        ASSERT_EQ(own.status, 200);
        EXPECT_EQ(order, own.body);
    }
    // The order placed through the API is the newest and comes first, and its coupon code reads in
    // upper case although it was sent in lower case.
    EXPECT_EQ(whole.body[0]["couponCode"], "WELCOME10");
    // N-0 has i = 0, so the seed gives it no lines; its first line is the one at position 10, the
    // first odd name.
    EXPECT_EQ(whole.body[1]["items"][0]["menuItemName"], "Say \"hi\"");
}

TEST_F(OrderList, DateFiltersHoldOnEveryPage) {
    // 3 orders a minute from 00:00 on 1 January: 3 × 1440 on the 1st, the rest on the 2nd.
    seed(w.rid, 3 * 1440 + 30, "A");
    struct Case {
        std::string dates;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"&startDate=2025-01-02&endDate=2025-01-02", seeded_newest_first("A", 4350, 4320)},
        {"&startDate=2025-01-02", seeded_newest_first("A", 4350, 4320)},
        {"&endDate=2025-01-01", seeded_newest_first("A", 4320)},
        {"&startDate=2024-12-01&endDate=2024-12-31", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dates);
        const std::string query = "restaurantId=" + w.rid + c.dates;
        auto whole = list(query, w.admin_token);
        ASSERT_EQ(whole.status, 200);
        EXPECT_EQ(ids(whole.body), c.expected);
        // At 1000 a page the 4320 orders of 1 January come in five pages, and `total` on the first
        // page must equal the filtered count, not the restaurant's.
        const auto paged = pages(query, 1000, w.admin_token);
        EXPECT_EQ(paged.orders, whole.body);
        EXPECT_EQ(paged.answers.front()["total"], c.expected.size());
    }
    auto empty = list("restaurantId=" + w.rid + "&startDate=2030-01-01&limit=10", w.admin_token);
    // A paged request that matches nothing still answers in the paged form, with a null `next` and
    // a total of 0.
    EXPECT_EQ(empty.body, json({{"orders", json::array()}, {"next", nullptr}, {"total", 0}}));
}

TEST_F(OrderList, PagesHoldOnlyTheCallersRestaurant) {
    seed(w.rid, 12, "A");
    seed(w.other_rid, 9, "B");
    // The administrator's own list, whatever restaurant the query names.
    for (const std::string& rid : {w.rid, std::string()}) {
        // An administrator's restaurant comes from the token: the query's restaurantId, even when
        // empty, does not change which orders are read.
        const auto paged = pages("restaurantId=" + rid, 5, w.admin_token);
        EXPECT_EQ(ids(paged.orders), seeded_newest_first("A", 12));
    }
    // Adding `limit` must not change whether the administrator's request for another restaurant is
    // served or refused.
    EXPECT_EQ(list("restaurantId=" + w.other_rid + "&limit=5", w.admin_token).status,
              list("restaurantId=" + w.other_rid, w.admin_token).status);
    EXPECT_EQ(list("restaurantId=" + w.rid + "&limit=5", w.staff_token).status, 403);
    // The super-administrator's sales exports name the restaurant.
    const auto other = pages("restaurantId=" + w.other_rid, 4, w.super_token);
    EXPECT_EQ(ids(other.orders), seeded_newest_first("B", 9));
    // A cursor of one restaurant's list reads nothing of another's.
    auto first = list("restaurantId=" + w.rid + "&limit=5", w.admin_token);
    const std::string cursor = first.body["next"];
    auto crossed =
        list("restaurantId=" + w.other_rid + "&limit=50&cursor=" + encoded(cursor), w.super_token);
    ASSERT_EQ(crossed.status, 200);
    for (const auto& o : crossed.body["orders"])
        EXPECT_EQ(o["restaurantId"], w.other_rid);
}

TEST_F(OrderList, ACursorGoesOnFromWhereItStoodWhateverChangedMeanwhile) {
    seed(w.rid, 10, "A");
    const std::string query = "restaurantId=" + w.rid;
    auto first = list(query + "&limit=4", w.admin_token);
    // Seeded times fall on 1 January, so the order placed next is newer than every seeded one and
    // sorts before the cursor.
    ASSERT_EQ(ids(first.body["orders"]), seeded_newest_first("A", 10, 6));
    // Meanwhile a new order comes in and the next page's first order is deleted.
    ASSERT_EQ(svc.call("POST", "/api/orders", w.staff_token,
                       {{"restaurantId", w.rid},
                        {"tableId", w.table(0)},
                        {"items", {{{"menuItemId", w.item("Masala Chai")}, {"quantity", 1}}}}})
                  .status,
              201);
    svc.db().exec("DELETE FROM orders WHERE id = 'A-5'");
    auto next = list(query + "&limit=4&cursor=" + encoded(first.body["next"]), w.admin_token);
    ASSERT_EQ(next.status, 200);
    // The cursor marks a position in the order rather than a count: an offset of 4 into the
    // changed list would give A-6, A-4, A-3, A-2, repeating A-6, and the new order does not
    // appear.
    EXPECT_EQ(ids(next.body["orders"]), (std::vector<std::string>{"A-4", "A-3", "A-2", "A-1"}));
    auto last = list(query + "&limit=4&cursor=" + encoded(next.body["next"]), w.admin_token);
    EXPECT_EQ(ids(last.body["orders"]), std::vector<std::string>{"A-0"});
    // The last page holds one order and a null `next`, so readers stop without an empty extra
    // page.
    EXPECT_EQ(last.body["next"], nullptr);
}

TEST_F(OrderList, BadPagingIsRefusedWithAMessageNamingIt) {
    seed(w.rid, 3, "A");
    struct Case {
        std::string query;
        std::string message;
    };
    // A limit outside 1 to 5000, a negative, a fraction, a word and a number too large for a
    // machine integer all get the same message.
    const std::string limit_message = "limit must be a whole number from 1 to 5000";
    const std::string cursor_message = "cursor must be the next of an earlier page";
    // The cursors here are a timestamp and a whole number joined by '|'; an empty part on either
    // side, or an exponent such as 1e3, is refused, and a cursor without `limit` gets its own
    // message.
    const std::vector<Case> cases = {
        {"&limit=0", limit_message},
        {"&limit=5001", limit_message},
        {"&limit=-1", limit_message},
        {"&limit=1.5", limit_message},
        {"&limit=ten", limit_message},
        {"&limit=99999999999999999999999", limit_message},
        {"&limit=2&cursor=nonsense", cursor_message},
        {"&limit=2&cursor=" + encoded("2025-01-01T00:00:00.000Z|"), cursor_message},
        {"&limit=2&cursor=" + encoded("|1001"), cursor_message},
        {"&limit=2&cursor=" + encoded("2025-01-01T00:00:00.000Z|1e3"), cursor_message},
        {"&cursor=" + encoded("2025-01-01T00:00:00.000Z|1001"), "cursor goes with limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto a = list("restaurantId=" + w.rid + c.query, w.admin_token);
        EXPECT_EQ(a.status, 400);
        EXPECT_EQ(a.body["message"], c.message);
    }
}

} // namespace
