// The amount rule against the table the web app's test reads too, so the two cannot drift.
#include "domain/money.hpp"
#include "domain/pricing.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace d = plovani::domain;
using nlohmann::json;

namespace {

// Reads the shared table from the path in the ORDER_AMOUNTS_TABLE macro. EXPECT_TRUE is used
// because ASSERT cannot appear in a function returning json; parse then throws on a stream that
// did not open.
json table() {
    std::ifstream in(ORDER_AMOUNTS_TABLE);
    EXPECT_TRUE(in) << ORDER_AMOUNTS_TABLE;
    return json::parse(in);
}

} // namespace

TEST(OrderAmounts, EveryCaseOfTheSharedTable) {
    const auto cases = table().at("totals");
    // Stops a table that loads but is cut short from passing with few rows.
    ASSERT_GT(cases.size(), 100u);
    for (const auto& row : cases) {
        std::vector<d::PricedLine> lines;
        for (const auto& l : row.at("lines"))
            lines.push_back({l.at(0).get<double>(), l.at(1).get<long long>()});
        const auto t = d::compute_order_totals(lines, row.at("couponPercent").get<double>(),
                                               row.at("gstRate").get<double>());
        // Each amount is compared as an integer count of paise, so all four must match exactly.
        const std::vector<int64_t> got{d::paise_of(t.subtotal), d::paise_of(t.discount),
                                       d::paise_of(t.tax), d::paise_of(t.total)};
        const std::vector<int64_t> want{row.at("subtotal"), row.at("discount"), row.at("tax"),
                                        row.at("total")};
        EXPECT_EQ(got, want) << row.dump();
        // What is stored reads back as the paise computed: the amounts are whole paise.
        EXPECT_EQ(t.total, static_cast<double>(want[3]) / 100) << row.dump();
    }
}

TEST(OrderAmounts, PercentagesReadBackFromAmounts) {
    const auto cases = table().at("readBack");
    ASSERT_GT(cases.size(), 50u);
    for (const auto& row : cases) {
        EXPECT_EQ(d::coupon_percent_from_amounts(row.at("subtotal"), row.at("discount")),
                  row.at("percent").get<double>())
            << row.dump();
    }
}

TEST(OrderAmounts, RatesCountAsTheirDecimalText) {
    const struct {
        double rate;
        int64_t millionths;
    } rows[] = {{5, 5'000'000},       {12.5, 12'500'000}, {33.3333335, 33'333'334},
                {0.1 + 0.2, 300'000}, {1e-7, 0},          {-3, 0},
                {250, 100'000'000},   {1e-5, 10},         {99.9999995, 100'000'000}};
    for (const auto& row : rows)
        EXPECT_EQ(d::rate_millionths(row.rate), row.millionths) << row.rate;
}
