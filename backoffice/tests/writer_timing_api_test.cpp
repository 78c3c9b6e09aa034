// The Server-Timing header: the writer time of every request that held the database writer,
// and of no other.
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <regex>

using namespace plovani::testing;

namespace {

// The fixture declares svc before w, so the service exists when the demo world is built from it;
// members initialise in declaration order.
class WriterTiming : public ::testing::Test {
  protected:
    TestService svc;
    DemoWorld w{svc};

    // Builds an order body for the table at index `table`, holding one Masala Chai and no coupon
    // code.
    json placement(int table) {
        return {{"restaurantId", w.rid},
                {"tableId", w.table(table)},
                {"items", json::array({{{"menuItemId", w.item("Masala Chai")}, {"quantity", 1}}})},
                {"couponCode", nullptr}};
    }
};

TEST_F(WriterTiming, WritesCarryTheirWriterTimeAndReadsNone) {
    // Takes table 1 before the cases run, so the later placement on table 1 finds it taken and is
    // refused with 409.
    svc.call("POST", "/api/orders", w.staff_token, placement(1));
    // Each case gives a trace label, the request, the status it must get, and whether a
    // Server-Timing header must come back.
    struct Case {
        const char* what;
        std::string method, path, token;
        json body;
        int status;
        bool timed;
    };
    const std::vector<Case> cases = {
        {"placement", "POST", "/api/orders", w.staff_token, placement(0), 201, true},
        {"placement refused on the writer", "POST", "/api/orders", w.staff_token,
         [&] {
             json b = placement(1);
             b["id"] = "client-order-on-a-taken-table";
             b["editId"] = "e1";
             b["baseItems"] = json::array();
             return b;
         }(),
         409, true},
        {"placement refused before the writer",
         "POST",
         "/api/orders",
         w.staff_token,
         {{"tableId", w.table(2)}},
         400,
         false},
        {"table made in its own transaction",
         "POST",
         "/api/tables",
         w.admin_token,
         {{"number", "T-timed"}, {"capacity", 2}, {"restaurantId", w.rid}},
         201,
         true},
        {"batch of two placements",
         "POST",
         "/api/sync/batch",
         w.staff_token,
         {{"calls",
           json::array({{{"method", "POST"}, {"path", "/orders"}, {"body", placement(3)}},
                        {{"method", "POST"}, {"path", "/orders"}, {"body", placement(4)}}})}},
         200,
         true},
        {"read", "GET", "/api/menu-items?restaurantId=" + w.rid, w.staff_token, nullptr, 200,
         false},
    };
    // regex_match must match the whole header value: "writer;dur=" then digits with exactly three
    // decimals, e.g. "writer;dur=12.345"; "writer;dur=12.3" fails.
    const std::regex timing(R"(writer;dur=\d+\.\d{3})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto a = svc.call(c.method, c.path, c.token, c.body);
        EXPECT_EQ(a.status, c.status) << a.raw;
        const auto header = a.headers.find("Server-Timing");
        ASSERT_EQ(header != a.headers.end(), c.timed);
        if (c.timed) {
            EXPECT_TRUE(std::regex_match(header->second, timing)) << header->second;
        }
    }
}

} // namespace
