/*
 * Unit tests for the domain rules, called directly with no service or database: order totals and
 * the default tax rate, rounding rupee amounts to paise from the exact stored double, staff login
 * addresses and category keys, the placement decision and line merging for order submissions, and
 * the login throttle. The table-driven tests build rows of inputs and expected results and print a
 * row's label or value when it fails. The staff-login and category tests read their rows from JSON
 * files. The throttle tests pass fixed time points to the throttle instead of reading the real
 * clock.
 */
#include "domain/category_key.hpp"
#include "domain/login_throttle.hpp"
#include "domain/money.hpp"
#include "domain/order_placement.hpp"
#include "domain/pricing.hpp"
#include "domain/staff_email.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

namespace d = plovani::domain;

// With a 10% coupon and no rate given, the subtotal is 100×2 + 50×1 = 250 and the discount is 25.
// Tax at the default 5% falls on the discounted 225, giving 11.25, so the total is 225 + 11.25 =
// 236.25.
TEST(Pricing, CouponAndDefaultRate) {
    const auto t = d::compute_order_totals({{100, 2}, {50, 1}}, 10, std::nullopt);
    EXPECT_DOUBLE_EQ(t.subtotal, 250);
    EXPECT_DOUBLE_EQ(t.discount, 25);
    EXPECT_DOUBLE_EQ(t.tax, 11.25);
    EXPECT_DOUBLE_EQ(t.total, 236.25);
}

// A stored rate of zero is treated like a missing one and becomes 5%, while 18 passes through
// unchanged. With no lines, the total stays zero whatever the rate.
TEST(Pricing, ZeroRateMeansFive) {
    EXPECT_DOUBLE_EQ(d::gst_rate_of(0.0), 5);
    EXPECT_DOUBLE_EQ(d::gst_rate_of(std::nullopt), 5);
    EXPECT_DOUBLE_EQ(d::gst_rate_of(18.0), 18);
    EXPECT_DOUBLE_EQ(d::compute_order_totals({}, 0, 12.0).total, 0);
}

// The same table drives the settings screen's preview test in the web app.
TEST(Money, PaiseAsTheBillPrintsThem) {
    // 1.005 and 2.675 round down because their stored doubles lie just below the half-paisa. 0.125
    // is an exact tie and goes up to 13, and a tiny negative amount gives 0.
    const struct {
        double amount;
        int64_t paise;
    } rows[] = {{262.5, 26250}, {0.125, 13}, {1.005, 100},      {2.675, 267},
                {0.0, 0},       {-1e-12, 0}, {598.4999, 59850}, {1e12 + 0.01, 100000000000001}};
    for (const auto& row : rows)
        EXPECT_EQ(d::paise_of(row.amount), row.paise) << row.amount;
    // rupees_text takes paise and prints two decimals, with a leading zero below one rupee.
    EXPECT_EQ(d::rupees_text(26250), "262.50");
    EXPECT_EQ(d::rupees_text(5), "0.05");
}

// The stored value decides, to its last binary digit: 1.115 is stored just below the tie,
// 0.005 just above it, 1e15 + 0.125 exactly on it.
TEST(Money, PaiseFromTheExactStoredValue) {
    // Exact ties go up, as with 0.125 and 1e15 + 0.125. The doubles one step either side of 0.125
    // give 12 and 13. The smallest subnormal and NaN give 0, and infinity or 1e300 saturates at
    // the int64 maximum.
    const struct {
        double amount;
        int64_t paise;
    } rows[] = {
        {0.005, 1},
        {0.0025, 0},
        {0.015, 1},
        {1.115, 111},
        {0.615, 61},
        {1.45, 145},
        {8.345, 835},
        {123456789.125, 12345678913},
        {9999999.995, 999999999},
        {1e15 + 0.125, 100000000000000013},
        {4503599627370495.5, 450359962737049550},
        {std::nextafter(0.125, 0.0), 12},
        {std::nextafter(0.125, 1.0), 13},
        {5e-324, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int64_t>::max()},
        {1e300, std::numeric_limits<int64_t>::max()},
    };
    for (const auto& row : rows)
        EXPECT_EQ(d::paise_of(row.amount), row.paise) << row.amount;
}

// Against the exact decimal expansion (glibc prints every digit of a double): every thousandth
// of a rupee up to ₹20 with its two neighbouring doubles, and a sweep of large amounts.
TEST(Money, PaiseAgreeWithTheExactDecimalExpansion) {
    // Builds the expected paise from the printed digits alone. The whole part times 100, plus the
    // first two decimals, plus one when the third decimal is 5 or more, is half-up rounding of the
    // true stored value. For example, 2.675 prints as 2.67499…, so its third decimal is 4 and the
    // result is 267.
    auto exact = [](double amount) {
        std::string text(1500, '\0');
        // 1100 decimals cover the full expansion of any finite double. The buffer also fits up to
        // 17 integer digits and the point, and the length snprintf returns trims it.
        text.resize(std::snprintf(text.data(), text.size(), "%.1100f", amount));
        const size_t point = text.find('.');
        const int64_t whole = std::stoll(text.substr(0, point));
        const int64_t cents = (text[point + 1] - '0') * 10 + (text[point + 2] - '0');
        return whole * 100 + cents + (text[point + 3] >= '5' ? 1 : 0);
    };
    std::vector<double> amounts;
    // Covers every 0.001 step from 0 to 20 (20001 values), each joined by the nearest double below
    // and above it, so both sides of every half-paisa tie are checked. At 0, the lower neighbour
    // is 0 itself.
    for (int thousandths = 0; thousandths <= 20000; ++thousandths) {
        const double a = thousandths / 1000.0;
        amounts.insert(amounts.end(), {a, std::nextafter(a, 0.0), std::nextafter(a, 1e9)});
    }
    // Large amounts grow by about 1.37 times per step from a million to 9e16.
    for (double a = 1e6 + 0.005; a < 9e16; a = a * 1.37 + 0.005)
        amounts.push_back(a);
    // ASSERT stops at the first mismatch, so a wrong rule reports one value rather than tens of
    // thousands.
    for (const double a : amounts)
        ASSERT_EQ(d::paise_of(a), exact(a)) << std::setprecision(20) << a;
}

// The file holds one staff domain and cases of prefix, restaurant name and expected login. A null
// login means no address can be built, so the function must return nullopt.
TEST(StaffEmail, BuiltLikeThePreview) {
    std::ifstream in(STAFF_LOGINS_TABLE);
    ASSERT_TRUE(in) << STAFF_LOGINS_TABLE;
    const auto table = nlohmann::json::parse(in);
    const std::string domain = table.at("domain");
    // An empty case list would let the loop pass with nothing checked.
    ASSERT_FALSE(table.at("cases").empty());
    for (const auto& row : table.at("cases")) {
        const std::string prefix = row.at("prefix");
        const std::string restaurant = row.at("restaurant");
        const auto login = d::staff_login_email(prefix, restaurant, domain);
        if (row.at("login").is_null()) {
            EXPECT_EQ(login, std::nullopt) << row.dump();
        } else {
            EXPECT_EQ(login, row.at("login").get<std::string>()) << row.dump();
        }
    }
}

// The same table drives the offline import's category test in the web app.
TEST(CategoryKey, OneRuleWithTheOfflineImport) {
    // Each case maps a category name to its expected key, and the empty-list guard plays the same
    // role as in the staff table.
    std::ifstream in(CATEGORY_KEYS_TABLE);
    ASSERT_TRUE(in) << CATEGORY_KEYS_TABLE;
    const auto table = nlohmann::json::parse(in);
    ASSERT_FALSE(table.at("cases").empty());
    for (const auto& row : table.at("cases")) {
        EXPECT_EQ(d::category_key(row.at("name").get<std::string>()),
                  row.at("key").get<std::string>())
            << row.dump();
    }
}

// The venue is the last dot-separated part of the local name, lowercased, so Bob.SpiceRoute gives
// spiceroute. A local name with no dot has no venue, and a domain that only begins with the staff
// domain does not match. The domain check ignores case but rejects subdomains and input with no @.
TEST(StaffEmail, VenueOfALoginAndTheStaffDomain) {
    EXPECT_EQ(d::staff_login_venue("anna.k.cafeone@plovani.staff", "plovani.staff"), "cafeone");
    EXPECT_EQ(d::staff_login_venue("Bob.SpiceRoute@Plovani.Staff", "plovani.staff"), "spiceroute");
    EXPECT_EQ(d::staff_login_venue("bob@plovani.staff", "plovani.staff"), std::nullopt);
    EXPECT_EQ(d::staff_login_venue("a.cafeone@plovani.staff.example", "plovani.staff"),
              std::nullopt);
    EXPECT_TRUE(d::in_staff_domain("x@PLOVANI.staff", "plovani.staff"));
    EXPECT_FALSE(d::in_staff_domain("x@sub.plovani.staff", "plovani.staff"));
    EXPECT_FALSE(d::in_staff_domain("plovani.staff", "plovani.staff"));
}

TEST(StaffEmail, FormCheck) {
    EXPECT_TRUE(d::looks_like_email("a@b.co"));
    // The rejected forms are empty input, a missing or doubled @, an empty local part, a space,
    // and a domain with no dot or with nothing on one side of it.
    for (const char* bad : {"", "a", "a@b", "@b.co", "a@@b.co", "a b@c.de", "a@b.", "a@.b"}) {
        EXPECT_FALSE(d::looks_like_email(bad)) << bad;
    }
}

// Facts are positional as the row labels read them: a flag, the order the request names, the order
// holding the table, the quantities sent now and those already recorded. The expected change is
// the first set of quantities minus the second; in "grown and reduced", a is 3 − 1 = 2, b stays −1
// and c is 0 − 2 = −2. A paid order accepts only an exact repeat, and any change to it is refused.
TEST(Placement, DecisionTable) {
    using P = d::Placement;
    using Q = d::Quantities;
    // KnownOrder pairs an id with an open flag, so open and paid are one order o in two states,
    // and other is a different order x.
    const d::KnownOrder open{"o", true}, paid{"o", false}, other{"x", true};
    struct Row {
        const char* what;
        d::PlacementFacts facts;
        P kind;
        std::string order_id;
        Q change;
    };
    const std::vector<Row> rows = {
        {"online, free table", {}, P::CreateNew, "", {}},
        {"online, open order on the table", {false, {}, open, {}, {}}, P::ReplaceLines, "o", {}},
        {"replay of an unknown id",
         {true, {}, {}, {{"a", 2}}, {}},
         P::CreateWithClientId,
         "",
         {{"a", 2}}},
        {"replay of an unknown id, table taken",
         {true, {}, other, {{"a", 2}}, {}},
         P::RefuseTableTaken,
         "x",
         {}},
        {"first send of an edit",
         {true, open, open, {{"a", 1}}, {}},
         P::ApplyChange,
         "o",
         {{"a", 1}}},
        {"re-send", {true, open, open, {{"a", 1}}, {{"a", 1}}}, P::ApplyChange, "o", {}},
        {"grown and reduced",
         {true, open, open, {{"a", 3}, {"b", -1}}, {{"a", 1}, {"c", 2}}},
         P::ApplyChange,
         "o",
         {{"a", 2}, {"b", -1}, {"c", -2}}},
        {"moved to a free table",
         {true, open, {}, {{"a", 1}}, {}},
         P::ApplyChange,
         "o",
         {{"a", 1}}},
        {"its table since taken by another order: it stays where it is",
         {true, open, other, {{"a", 1}}, {}},
         P::ApplyChange,
         "o",
         {{"a", 1}}},
        {"paid, exact repeat", {true, paid, {}, {{"a", 1}}, {{"a", 1}}}, P::AnswerStored, "o", {}},
        {"paid, exact repeat, table since taken",
         {true, paid, other, {{"a", 1}}, {{"a", 1}}},
         P::AnswerStored,
         "o",
         {}},
        {"paid, changed", {true, paid, {}, {{"a", 2}}, {{"a", 1}}}, P::RefusePaid, "o", {}},
    };
    for (const auto& row : rows) {
        const auto got = d::decide_placement(row.facts);
        EXPECT_EQ(got.kind, row.kind) << row.what;
        EXPECT_EQ(got.order_id, row.order_id) << row.what;
        EXPECT_EQ(got.change, row.change) << row.what;
    }
}

// Equal counts cancel and vanish (a is 2 − 2), and a key found only in the second map comes out
// negative (c is −1).
TEST(Placement, DifferenceDropsZeros) {
    EXPECT_EQ(d::difference({{"a", 2}, {"b", 1}}, {{"a", 2}, {"c", 1}}),
              (d::Quantities{{"b", 1}, {"c", -1}}));
}

// Out holds, for each resulting line, the index of the current line it continues (nullopt for a
// new line), plus the item, price and quantity.
TEST(Placement, ApplyChangeTable) {
    using L = std::vector<d::CurrentLine>;
    struct Out {
        std::optional<size_t> kept;
        std::string item;
        double price;
        int64_t quantity;
        bool operator==(const Out&) const = default;
    };
    struct Row {
        const char* what;
        L current;
        d::Quantities change;
        std::vector<std::pair<d::LineKey, double>> prices;
        std::vector<Out> expected;
    };
    // A line is joined only when its price matches to the paisa, so 45.50000001 joins 45.5, while
    // 12 beside 10 opens a new line. A reduction takes from the item's last line first and removes
    // a line instead of letting it go negative. For example, −2 against a at 10 (2) and at 12 (1)
    // empties the 12 line, then takes the 10 line to 1. A keyed price (4000 paise) takes its own
    // line first. When an item's price is listed twice, the first entry is used.
    const std::vector<Row> rows = {
        {"adds to the line of the same item and price",
         {{"a", 10, 1}, {"b", 5, 1}},
         {{"a", 2}},
         {{"a", 10}},
         {{0, "a", 10, 3}, {1, "b", 5, 1}}},
        {"another price makes a new line",
         {{"a", 10, 1}},
         {{"a", 2}},
         {{"a", 12}},
         {{0, "a", 10, 1}, {std::nullopt, "a", 12, 2}}},
        {"new lines in request order",
         {},
         {{"a", 1}, {"b", 2}},
         {{"b", 5}, {"a", 10}},
         {{std::nullopt, "b", 5, 2}, {std::nullopt, "a", 10, 1}}},
        {"reduces from the last line of the item",
         {{"a", 10, 2}, {"b", 5, 1}, {"a", 12, 1}},
         {{"a", -2}},
         {},
         {{0, "a", 10, 1}, {1, "b", 5, 1}}},
        {"a reduction past zero is clamped and the line removed",
         {{"a", 10, 1}, {"b", 5, 1}},
         {{"a", -4}},
         {},
         {{1, "b", 5, 1}}},
        {"reduce one, add another",
         {{"a", 10, 3}},
         {{"a", -1}, {"b", 1}},
         {{"b", 5}},
         {{0, "a", 10, 2}, {std::nullopt, "b", 5, 1}}},
        {"a removal at a price takes the line at that price first, then the item's others",
         {{"a", 40, 1}, {"b", 5, 1}, {"a", 60, 2}},
         {{{"a", 4000}, -2}},
         {},
         {{1, "b", 5, 1}, {2, "a", 60, 1}}},
        {"a line off at one price, the item added at another",
         {{"a", 40, 1}},
         {{{"a", 4000}, -1}, {{"a", 6000}, 1}},
         {{{"a", 6000}, 60}},
         {{std::nullopt, "a", 60, 1}}},
        {"the same price to the paisa joins the line",
         {{"a", 45.5, 1}},
         {{{"a", 4550}, 1}},
         {{{"a", 4550}, 45.50000001}},
         {{0, "a", 45.5, 2}}},
        {"an item listed twice counts once",
         {},
         {{"a", 1}},
         {{"a", 10}, {"a", 11}},
         {{std::nullopt, "a", 10, 1}}},
    };
    for (const auto& row : rows) {
        std::vector<Out> got;
        for (const auto& l : d::apply_change(row.current, row.change, row.prices))
            got.push_back({l.kept, l.menu_item_id, l.price, l.quantity});
        EXPECT_EQ(got, row.expected) << row.what;
    }
}

// Only ASCII letters and digits survive, lowercased, so spaces and hyphens vanish and the bytes of
// é are dropped. A name with no ASCII letters or digits gives an empty venue.
TEST(StaffEmail, VenueIsTheNamesLettersAndDigits) {
    EXPECT_EQ(d::staff_venue("Cafe One"), d::staff_venue("cafe-one"));
    EXPECT_EQ(d::staff_venue("Café 21"), "caf21");
    EXPECT_EQ(d::staff_venue("ÄÖÜ ..."), "");
}

namespace {
using Clock = d::LoginThrottle::Clock;
// As these tests rely on them: 3 free failures, a first wait of 2 s that doubles up to 10 s, and a
// key forgotten once 60 s have passed. max_keys bounds the table.
d::LoginThrottle::Policy policy(size_t max_keys = 100) {
    return {
        3,   std::chrono::seconds(2), std::chrono::seconds(10), std::chrono::seconds(60), max_keys,
        true};
}
} // namespace

// begin reserves an attempt and returns its wait, and failed, succeeded or ended closes it. Three
// failures at t0 pass freely, and the next attempt must wait 2 s; another key is unaffected.
TEST(LoginThrottle, WaitsGrowFromTheLastFreeFailureAndASuccessClears) {
    d::LoginThrottle t(policy());
    const auto t0 = Clock::now();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(t.begin("a", t0).seconds, 0);
        t.failed("a", t0);
    }
    ASSERT_EQ(t.begin("a", t0).seconds, 0);
    t.failed("a", t0);
    // Wait 2 s, then 4, 8, and never more than 10.
    EXPECT_EQ(t.begin("a", t0).seconds, 2);
    EXPECT_EQ(t.begin("b", t0).seconds, 0);
    t.ended("b");
    ASSERT_EQ(t.begin("a", t0 + std::chrono::seconds(2)).seconds, 0);
    t.failed("a", t0 + std::chrono::seconds(2));
    EXPECT_EQ(t.begin("a", t0 + std::chrono::seconds(2)).seconds, 4);
    auto now = t0 + std::chrono::seconds(6);
    // From t0 + 6, each failure doubles the wait, first to 8 and then to 16, which is capped at
    // 10. The clock moves on by exactly the wait, so the next attempt is let through.
    for (int expected : {8, 10, 10}) {
        ASSERT_EQ(t.begin("a", now).seconds, 0);
        t.failed("a", now);
        EXPECT_EQ(t.begin("a", now).seconds, expected);
        now += std::chrono::seconds(expected);
    }
    ASSERT_EQ(t.begin("a", now).seconds, 0);
    // A success clears the history, so the next failure is free again.
    t.succeeded("a");
    ASSERT_EQ(t.begin("a", now).seconds, 0);
    t.failed("a", now);
    EXPECT_EQ(t.begin("a", now).seconds, 0);
    t.ended("a");
    // A key left alone long enough starts afresh.
    d::LoginThrottle u(policy());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(u.begin("a", t0).seconds, 0);
        u.failed("a", t0);
    }
    // 61 s after the last failure is past the 60 s span, so the key starts afresh.
    EXPECT_EQ(u.begin("a", t0 + std::chrono::seconds(61)).seconds, 0);
}

// Attempts still in flight count against the free tries. Ten begins at one instant with no
// verdicts start only three, and each of the rest gets a wait or the busy mark.
TEST(LoginThrottle, SimultaneousAttemptsGetNoMoreThanTheFreeTries) {
    d::LoginThrottle t(policy());
    const auto now = Clock::now();
    int started = 0;
    for (int i = 0; i < 10; ++i) {
        const auto wait = t.begin("a", now);
        started += wait.seconds == 0;
        EXPECT_TRUE(wait.seconds == 0 || wait.busy);
    }
    EXPECT_EQ(started, 3);
    // One that ends without a verdict gives its place back.
    t.ended("a");
    EXPECT_EQ(t.begin("a", now).seconds, 0);
}

// 1000 distinct keys each record a failure, yet the table never holds more than 50.
TEST(LoginThrottle, TheTableStaysWithinItsBound) {
    d::LoginThrottle t(policy(50));
    const auto now = Clock::now();
    for (int i = 0; i < 1000; ++i) {
        const std::string key = "k" + std::to_string(i);
        if (t.begin(key, now).seconds == 0)
            t.failed(key, now);
    }
    EXPECT_LE(t.size(), 50u);
}

// Waits up to a minute are shown in seconds, with "second" singular for 1. Longer waits are shown
// as whole minutes rounded up, so 61 s reads as 2 minutes.
TEST(LoginThrottle, TheMessageSaysHowLong) {
    EXPECT_EQ(d::throttled_message(1), "Too many failed sign-ins; try again in 1 second.");
    EXPECT_EQ(d::throttled_message(45), "Too many failed sign-ins; try again in 45 seconds.");
    EXPECT_EQ(d::throttled_message(61), "Too many failed sign-ins; try again in 2 minutes.");
}
