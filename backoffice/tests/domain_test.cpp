#include "domain/order_placement.hpp"
#include "domain/pricing.hpp"
#include "domain/staff_email.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace d = plovani::domain;

TEST(Pricing, CouponAndDefaultRate) {
    const auto t = d::compute_order_totals({{100, 2}, {50, 1}}, 10, std::nullopt);
    EXPECT_DOUBLE_EQ(t.subtotal, 250);
    EXPECT_DOUBLE_EQ(t.discount, 25);
    EXPECT_DOUBLE_EQ(t.tax, 11.25);
    EXPECT_DOUBLE_EQ(t.total, 236.25);
}

TEST(Pricing, ZeroRateMeansFive) {
    EXPECT_DOUBLE_EQ(d::gst_rate_of(0.0), 5);
    EXPECT_DOUBLE_EQ(d::gst_rate_of(std::nullopt), 5);
    EXPECT_DOUBLE_EQ(d::gst_rate_of(18.0), 18);
    EXPECT_DOUBLE_EQ(d::compute_order_totals({}, 0, 12.0).total, 0);
}

// The same table drives the settings screen's preview test in the web app.
TEST(StaffEmail, BuiltLikeThePreview) {
    std::ifstream in(STAFF_LOGINS_TABLE);
    ASSERT_TRUE(in) << STAFF_LOGINS_TABLE;
    const auto table = nlohmann::json::parse(in);
    const std::string domain = table.at("domain");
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

TEST(StaffEmail, FormCheck) {
    EXPECT_TRUE(d::looks_like_email("a@b.co"));
    for (const char* bad : {"", "a", "a@b", "@b.co", "a@@b.co", "a b@c.de", "a@b.", "a@.b"}) {
        EXPECT_FALSE(d::looks_like_email(bad)) << bad;
    }
}

TEST(Placement, FourCases) {
    using P = d::Placement;
    d::PlacementFacts f;
    EXPECT_EQ(d::decide_placement(f).kind, P::CreateNew);
    f.pending_on_table = d::KnownOrder{"t", true};
    EXPECT_EQ(d::decide_placement(f).kind, P::ReplaceLines);
    EXPECT_EQ(d::decide_placement(f).order_id, "t");
    f.request_has_id = true;
    EXPECT_EQ(d::decide_placement(f).kind, P::CreateWithClientId);
    f.by_client_id = d::KnownOrder{"c", true};
    EXPECT_EQ(d::decide_placement(f).kind, P::ReplaceLines);
    EXPECT_EQ(d::decide_placement(f).order_id, "c");
    f.by_client_id->pending = false;
    EXPECT_EQ(d::decide_placement(f).kind, P::AnswerStored);
    f.by_service_id = d::KnownOrder{"s", true};
    EXPECT_EQ(d::decide_placement(f).kind, P::AddLines);
    f.by_service_id->pending = false;
    EXPECT_EQ(d::decide_placement(f).kind, P::RefuseCompleted);
}
