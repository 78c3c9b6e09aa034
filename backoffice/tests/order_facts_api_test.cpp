// Two terminals and a flaky line against the real service: each sequence ends with what the
// service holds for every order it names, which must be what the last bill given showed.
#include "support/test_service.hpp"

#include "util/time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

using namespace plovani::testing;
using namespace std::chrono;

namespace {

// Menu lines of quantity one. The amounts the sequences expect are these prices with 5% GST added,
// e.g. paneer 250 × 1.05 = 262.5 and paneer plus chicken (250 + 320) × 1.05 = 598.5.
const Line paneer{"Paneer Tikka", 1, 250}, chicken{"Butter Chicken", 1, 320},
    naan{"Butter Naan", 1, 50}, chai{"Masala Chai", 1, 40}, biryani{"Veg Biryani", 1, 100};
// Returns a copy of the line with another quantity; the shared constant is left as it is.
Line x(Line l, int quantity) {
    l.quantity = quantity;
    return l;
}
// Returns a copy of the line at another price, used for a line billed after the menu price
// changed.
Line at(Line l, double price) {
    l.price = price;
    return l;
}
// Members that mark a placement as sent online, not replayed from the offline queue.
const json kOnline = {{"online", true}};
// What a replay of the current app says of its bill: no coupon, the app's default rate.
const json kBilledPlain = {{"couponPercentage", nullptr}, {"gstRate", 5}};
// Merges b into a copy of a; on a shared key, update keeps b's value.
json with(json a, const json& b) {
    a.update(b);
    return a;
}

// One request of a sequence. Kind chooses the endpoint in run, and the defaults describe a Place
// expected to answer 200.
struct Step {
    enum Kind { Place, Pay, Transfer, Settings, MenuPrice, DeleteCoupon, MakeCoupon } kind = Place;
    // Place, Pay, Transfer: "" sends no id, "@A" the service id remembered as A, any other text
    // is a client id. MenuPrice: the item's name; coupons: the code.
    std::string order = {};
    // Index passed to w.table; -1 is not used here, only in Held.
    int table = 0; // Place: the table sent; Transfer: the target
    // Sent as the body's items on Place; the other kinds ignore it.
    Lines items = {};
    // Unset sends no baseItems member; Lines{} sends an empty array, which is a different request.
    std::optional<Lines> base = {}; // baseItems, sent with prices
    bool base_unpriced = false;     // baseItems as the older app sends them
    // Empty sends no editId, as a request from the older app does.
    std::string edit = {};
    std::string coupon = {};
    json extra = json::object(); // further members of the body
    // The HTTP status run's answer must have, or play stops.
    int status = 200;
    std::string message = {}; // the refusal's message, when one is expected
    // A name under which play stores the id from the answer, so a later step can write "@name".
    std::string remember = {};
};

// What one order must look like once a sequence has ended, read back through GET /api/orders.
struct Held {
    std::string order;
    Lines lines;
    // Compared within 1e-9, since amounts such as 302.08 come from multiplying doubles.
    double final_amount;
    int table; // -1: on no table
    std::string status = "PENDING";
};

// A run of steps and the orders it must leave behind; an order the steps never name must not be
// seated on any table.
struct Sequence {
    const char* what;
    std::vector<Step> steps;
    std::vector<Held> held;
};

class OrderFacts : public OrderTest {
  protected:
    // Starts from s.extra, so a step can add or override members. Each kind other than Place
    // returns its own call at once. Place falls through to build an order body.
    Answer run(const Step& s) {
        json body = s.extra;
        switch (s.kind) {
        case Step::Pay:
            // Overrides any paymentMethod in extra, so every payment in these sequences is made in
            // cash.
            body["paymentMethod"] = "CASH";
            return svc.call("POST", "/api/orders/" + id_of(s.order) + "/complete-payment",
                            w.staff_token, body);
        case Step::Transfer:
            // The body holds only the target table; extra is not sent.
            return svc.call("POST", "/api/orders/" + id_of(s.order) + "/transfer", w.staff_token,
                            {{"newTableId", w.table(s.table)}});
        case Step::Settings:
            return svc.call("PATCH", "/api/restaurants/" + w.rid + "/settings", w.admin_token,
                            body);
        case Step::MenuPrice:
            // For this kind, s.order carries the menu item's name, not an order.
            return svc.call("PATCH", "/api/menu-items/" + w.item(s.order), w.admin_token, body);
        case Step::DeleteCoupon:
            // The code in s.order is resolved to an id before it is deleted.
            return svc.call("DELETE", "/api/coupons/" + coupon_id(s.order), w.admin_token);
        case Step::MakeCoupon:
            body["code"] = s.order;
            body["restaurantId"] = w.rid;
            // Made with the admin token, like the settings, menu and coupon-deletion calls; orders
            // and payments use the staff token.
            return svc.call("POST", "/api/coupons", w.admin_token, body);
        case Step::Place:
            break;
        }
        // Every placement names the restaurant. A tableId from extra is kept, which lets a step
        // send a table the service never had, such as "table-made-offline".
        body["restaurantId"] = w.rid;
        if (!body.contains("tableId"))
            body["tableId"] = w.table(s.table);
        body["items"] = lines_json(s.items);
        // Always present, null when the step names no coupon.
        body["couponCode"] = s.coupon.empty() ? json(nullptr) : json(s.coupon);
        // With no order named, no id is sent and the service makes a new order. The step can
        // remember the id it answers with.
        if (!s.order.empty())
            body["id"] = id_of(s.order);
        if (!s.edit.empty())
            body["editId"] = s.edit;
        // base_unpriced removes the price from each base line after it is written, which is how
        // the older app's baseItems look.
        if (s.base) {
            body["baseItems"] = lines_json(*s.base);
            if (s.base_unpriced) {
                for (auto& l : body["baseItems"])
                    l.erase("price");
            }
        }
        return svc.call("POST", "/api/orders", w.staff_token, body);
    }
    // -1 maps to "", the value a null tableId is compared as.
    std::string table_id(int index) { return index < 0 ? std::string() : w.table(index); }
    // Which order each table holds, as the floor reads it.
    std::map<std::string, std::string> seated() {
        // Table id to current order id, for occupied tables only; free tables are left out.
        std::map<std::string, std::string> out;
        for (const auto& t : svc.call("GET", "/api/tables", w.staff_token).body) {
            if (t["status"] == "OCCUPIED")
                out[t["id"]] = t["currentOrderId"];
        }
        return out;
    }
    // For each sequence, the names from the previous one are cleared. Then every step runs, and
    // each order in held is compared with what the service returns. Last, the floor must show no
    // occupied table beyond those the open held orders take.
    void play(const std::vector<Sequence>& sequences) {
        for (const auto& seq : sequences) {
            SCOPED_TRACE(seq.what);
            remembered.clear();
            for (size_t n = 0; n < seq.steps.size(); ++n) {
                const auto& step = seq.steps[n];
                const auto a = run(step);
                // An ASSERT returns from play, so a failing step also ends every later sequence of
                // the test.
                ASSERT_EQ(a.status, step.status) << "step " << n + 1 << ": " << a.raw;
                if (!step.message.empty()) {
                    EXPECT_EQ(a.body["message"], step.message) << "step " << n + 1;
                }
                // The id comes from the answer's body, so remembering is only meaningful on a step
                // whose answer is an order.
                if (!step.remember.empty())
                    remembered[step.remember] = a.body["id"];
            }
            // A copy of the floor; each open held order below erases its own table from it.
            auto tables = seated();
            for (const auto& h : seq.held) {
                const auto o = svc.call("GET", "/api/orders/" + id_of(h.order), w.staff_token);
                ASSERT_EQ(o.status, 200) << h.order << ": " << o.raw;
                EXPECT_EQ(lines_of(o.body), h.lines) << h.order;
                EXPECT_NEAR(o.body["finalAmount"].get<double>(), h.final_amount, 1e-9) << h.order;
                EXPECT_EQ(o.body["status"], h.status) << h.order;
                EXPECT_EQ(o.body["tableId"].is_null() ? "" : o.body["tableId"].get<std::string>(),
                          table_id(h.table))
                    << h.order;
                // Only a pending order with a table must be on the floor. For any other order both
                // sides are "", so the check always passes.
                const bool open = h.status == "PENDING" && h.table >= 0;
                EXPECT_EQ(open ? tables[table_id(h.table)] : "", open ? o.body["id"] : "")
                    << h.order << " seated on its table";
                if (open)
                    tables.erase(table_id(h.table));
            }
            EXPECT_TRUE(tables.empty()) << "tables held by no order the sequence names";
            // Called after each sequence's checks, before the next sequence's names are cleared.
            pay_open_orders();
        }
    }
    // Returns the body whatever the status, so a missing order gives whatever the error body
    // holds.
    json stored(const std::string& ref) {
        return svc.call("GET", "/api/orders/" + id_of(ref), w.staff_token).body;
    }
    // A time the stored order names, such as its createdAt.
    auto when(const std::string& ref, const char* key) {
        // Reads the member as ISO UTC text and returns it as a time point.
        return *plovani::parse_iso_utc(stored(ref)[key].get<std::string>());
    }
};

// A payment must name the bill the order comes to now. The first refused payment below shows
// 598.50, because another terminal added chicken, against 262.50 billed for paneer alone.
TEST_F(OrderFacts, APaymentLandsOnlyOnTheBillTheOrderStillComesTo) {
    const std::string extended = "This order now comes to ₹598.50, not the ₹262.50 billed";
    const std::vector<Sequence> sequences = {
        {"the bill the order comes to is paid",
         {{.items = {paneer}, .status = 201, .remember = "A"},
          {.kind = Step::Pay, .order = "@A", .extra = {{"billedAmount", 262.5}}}},
         {{"@A", {paneer}, 262.5, 0, "COMPLETED"}}},
        {"a billed amount in text, and the order's lines summed per item and price",
         {{.items = {x(paneer, 2)}, .status = 201, .remember = "A"},
          {.kind = Step::Pay,
           .order = "@A",
           .extra = {{"billedAmount", "525.00"},
                     {"billedItems", {{{"menuItemId", "x"}, {"quantity", 1}, {"price", 250}}}}},
           .status = 409},
          {.kind = Step::Pay,
           .order = "@A",
           .extra = {{"billedAmount", "525.00"}, {"billedItems", lines_json({paneer, paneer})}}}},
         {{"@A", {x(paneer, 2)}, 525, 0, "COMPLETED"}}},
        {"another terminal extended the order online before an offline payment was sent",
         {{.items = {paneer}, .status = 201, .remember = "A"},
          {.items = {paneer, chicken}},
          {.kind = Step::Pay,
           .order = "@A",
           .extra = {{"billedAmount", 262.5}, {"billedItems", lines_json({paneer})}},
           .status = 409,
           .message = extended},
          {.kind = Step::Pay, .order = "@A", .extra = {{"billedAmount", 262.5}}, .status = 409}},
         {{"@A", {paneer, chicken}, 598.5, 0}}},
        {"the same amount on other lines",
         {{.items = {paneer}, .status = 201, .remember = "A"},
          {.kind = Step::Pay,
           .order = "@A",
           .extra = {{"billedAmount", 262.5}, {"billedItems", lines_json({x(naan, 5)})}},
           .status = 409,
           .message = "This order now comes to ₹262.50, not the ₹262.50 billed"}},
         {{"@A", {paneer}, 262.5, 0}}},
        {"a lost answer: the payment sent again is answered as stored",
         {{.items = {paneer}, .status = 201, .remember = "A"},
          {.kind = Step::Pay, .order = "@A", .extra = {{"billedAmount", 262.5}}},
          {.kind = Step::Pay, .order = "@A", .extra = {{"billedAmount", 262.5}}},
          {.kind = Step::Pay,
           .order = "@A",
           .extra = {{"billedAmount", 300}},
           .status = 409,
           .message = "This order now comes to ₹262.50, not the ₹300.00 billed"}},
         {{"@A", {paneer}, 262.5, 0, "COMPLETED"}}},
        {"older app: a payment naming no bill pays what the order holds",
         {{.items = {paneer}, .status = 201, .remember = "A"},
          {.items = {paneer, chicken}},
          {.kind = Step::Pay, .order = "@A"}},
         {{"@A", {paneer, chicken}, 598.5, 0, "COMPLETED"}}},
    };
    // Each sequence starts from the same restaurant; pay_open_orders runs between sequences.
    play(sequences);
}

// Payment and extension arrive in either order. A payment is refused if its bill lacks lines the
// service already holds: (250 + 50) × 1.05 = 315 against 262.50 billed. For c-8, the base names a
// naan the service never got, so only the chicken is added: 320 × 1.05 = 336, not the 388.50 for
// naan plus chicken.
TEST_F(OrderFacts, APaidOrderTakesNoMoreLines) {
    const std::vector<Sequence> sequences = {
        {"an extension sent after the payment of its order",
         {{.table = 1, .items = {paneer}, .status = 201, .remember = "A"},
          {.kind = Step::Pay, .order = "@A", .extra = {{"billedAmount", 262.5}}},
          {.order = "@A",
           .table = 1,
           .items = {paneer, naan},
           .base = Lines{paneer},
           .edit = "e",
           .extra = kBilledPlain,
           .status = 409,
           .message = "This order has already been paid"}},
         {{"@A", {paneer}, 262.5, 1, "COMPLETED"}}},
        {"an extension that reached the service before the payment of the bill without it",
         {{.table = 1, .items = {paneer}, .status = 201, .remember = "A"},
          {.order = "@A",
           .table = 1,
           .items = {paneer, naan},
           .base = Lines{paneer},
           .edit = "e",
           .extra = kBilledPlain},
          {.kind = Step::Pay,
           .order = "@A",
           .extra = {{"billedAmount", 262.5}},
           .status = 409,
           .message = "This order now comes to ₹315.00, not the ₹262.50 billed"}},
         {{"@A", {paneer, naan}, 315, 1}}},
        {"an edit based on lines the service never got: the payment is refused, not recorded",
         {{.order = "c-8",
           .table = 3,
           .items = {naan, chicken},
           .base = Lines{naan},
           .edit = "e2",
           .extra = kBilledPlain,
           .status = 201},
          {.kind = Step::Pay,
           .order = "c-8",
           .extra = {{"billedAmount", 388.5}},
           .status = 409,
           .message = "This order now comes to ₹336.00, not the ₹388.50 billed"}},
         {{"c-8", {chicken}, 336, 3}}},
    };
    // No sequence here places or replays with a coupon; every rate comes from kBilledPlain or from
    // the online placement.
    play(sequences);
}

// A replay keeps the rates its bill names. c-1 is billed at 10% although the coupon is now 50%:
// 250 × 0.9 × 1.05 = 236.25. c-2 is billed at 60%: 250 × 0.4 × 1.05 = 105. c-8 has a null
// percentage, so no discount: 262.5. c-7, from the older app, names no rates, so it takes HALF50's
// 20% and the restaurant's 18%: 320 × 0.8 × 1.18 = 302.08.
TEST_F(OrderFacts, AReplayIsPricedAsBilled) {
    const std::vector<Sequence> sequences = {
        {"a coupon deleted and made again at another percentage",
         {{.kind = Step::DeleteCoupon, .order = "WELCOME10"},
          {.kind = Step::MakeCoupon,
           .order = "WELCOME10",
           .extra = {{"discountPercentage", 50}},
           .status = 201},
          {.order = "c-1",
           .items = {paneer},
           .base = Lines{},
           .edit = "e",
           .coupon = "WELCOME10",
           .extra = {{"couponPercentage", 10}, {"gstRate", 5}},
           .status = 201}},
         {{"c-1", {paneer}, 236.25, 0}}},
        {"a duplicate coupon made offline: the bill's percentage, whatever the service's",
         {{.order = "c-2",
           .items = {paneer},
           .base = Lines{},
           .edit = "e",
           .coupon = "welcome10",
           .extra = {{"couponPercentage", 60}, {"gstRate", 5}},
           .status = 201},
          {.kind = Step::Pay, .order = "c-2", .extra = {{"billedAmount", 105}}}},
         {{"c-2", {paneer}, 105, 0, "COMPLETED"}}},
        {"a code the bill gave no discount for",
         {{.order = "c-8",
           .items = {paneer},
           .base = Lines{},
           .edit = "e",
           .coupon = "WELCOME10",
           .extra = kBilledPlain,
           .status = 201}},
         {{"c-8", {paneer}, 262.5, 0}}},
        {"a GST rate changed since the bill, on a new order and on an edit",
         {{.table = 1, .items = {chicken}, .status = 201, .remember = "A"},
          {.kind = Step::Settings, .extra = {{"gstPercentage", "18"}}},
          {.order = "c-3",
           .items = {chicken},
           .base = Lines{},
           .edit = "e",
           .extra = kBilledPlain,
           .status = 201},
          {.order = "@A",
           .table = 1,
           .items = {chicken, naan},
           .base = Lines{chicken},
           .edit = "e",
           .extra = kBilledPlain}},
         {{"c-3", {chicken}, 336, 0}, {"@A", {chicken, naan}, 388.5, 1}}},
        {"the app's default rate: 0, or a bill that names no rate beside its coupon",
         {{.kind = Step::Settings, .extra = {{"gstPercentage", "18"}}},
          {.order = "c-4",
           .items = {chicken},
           .base = Lines{},
           .edit = "e",
           .extra = {{"couponPercentage", nullptr}, {"gstRate", 0}},
           .status = 201},
          {.order = "c-5",
           .table = 1,
           .items = {chicken},
           .base = Lines{},
           .edit = "e",
           .extra = {{"couponPercentage", nullptr}},
           .status = 201}},
         {{"c-4", {chicken}, 336, 0}, {"c-5", {chicken}, 336, 1}}},
        {"an order keeps the percentage it was billed with when a replay names no coupon",
         {{.kind = Step::Settings, .extra = {{"gstPercentage", "5"}}},
          {.order = "c-6",
           .items = {biryani},
           .coupon = "WELCOME10",
           .extra = {{"couponPercentage", 10}, {"gstRate", 5}},
           .status = 201,
           .remember = "A"},
          {.kind = Step::DeleteCoupon, .order = "WELCOME10"},
          {.kind = Step::MakeCoupon,
           .order = "WELCOME10",
           .extra = {{"discountPercentage", 50}},
           .status = 201},
          {.order = "@A", .items = {biryani, naan}}},
         {{"@A", {biryani, naan}, 141.75, 0}}},
        {"older app: a replay without the rates takes the coupon's and the restaurant's",
         {{.kind = Step::Settings, .extra = {{"gstPercentage", "18"}}},
          {.kind = Step::DeleteCoupon, .order = "HALF50"},
          {.kind = Step::MakeCoupon,
           .order = "HALF50",
           .extra = {{"discountPercentage", 20}},
           .status = 201},
          {.order = "c-7", .items = {chicken}, .coupon = "HALF50", .status = 201}},
         {{"c-7", {chicken}, 302.08, 0}}},
        {"an online placement is priced from the service's menu, coupon and rate",
         {{.kind = Step::Settings, .extra = {{"gstPercentage", "18"}}},
          {.kind = Step::MenuPrice, .order = "Paneer Tikka", .extra = {{"price", 300}}},
          {.kind = Step::MakeCoupon,
           .order = "ONLINE15",
           .extra = {{"discountPercentage", 15}},
           .status = 201},
          {.order = "t-1",
           .items = {paneer},
           .base = Lines{},
           .edit = "e",
           .coupon = "ONLINE15",
           .extra = with(kOnline, {{"couponPercentage", 60}, {"gstRate", 5}}),
           .status = 201}},
         {{"t-1", {at(paneer, 300)}, 300.9, 0}}},
    };
    // c-6 keeps its 10% when replayed with no coupon: (100 + 50) × 0.9 × 1.05 = 141.75. t-1 is
    // online and ignores the bill's 60% and 5%: 300 × 0.85 × 1.18 = 300.9.
    play(sequences);
    // All four orders are stored at 5%. That includes c-4, which sent gstRate 0, and c-3, sent
    // after the restaurant moved to 18%.
    for (const char* c : {"c-1", "c-2", "c-3", "c-4"}) {
        const auto o = stored(c);
        EXPECT_EQ(o["gstRate"], 5) << c;
    }
    // c-2 sent "welcome10" and is stored under the coupon's upper-case code, with the bill's 60%.
    EXPECT_EQ(stored("c-2")["couponPercentage"], 60);
    EXPECT_EQ(stored("c-2")["couponCode"], "WELCOME10");
    // The online order alone takes the restaurant's 18%.
    EXPECT_EQ(stored("t-1")["gstRate"], 18);
}

// Each row adds or overrides one member of an otherwise acceptable replay. The expected answer is
// always a 400 with the row's message.
TEST_F(OrderFacts, ABillsRatesAreCheckedLikeEveryRate) {
    const struct {
        json members;
        const char* message;
    } rows[] = {
        {{{"couponCode", "WELCOME10"}, {"couponPercentage", 0}},
         "couponPercentage must be from 1 to 100"},
        {{{"couponCode", "WELCOME10"}, {"couponPercentage", 101}},
         "couponPercentage must be from 1 to 100"},
        {{{"couponPercentage", 10}}, "couponPercentage needs its couponCode"},
        {{{"gstRate", -1}}, "gstRate must be from 0 to 100"},
        {{{"gstRate", 100.5}}, "gstRate must be from 0 to 100"},
        {{{"gstRate", "5"}}, "gstRate must be a number"},
        {{{"placedAgoMs", -5}}, "placedAgoMs must be 0 or more"},
        {{{"online", "yes"}}, "online must be true or false"},
        {{{"online", true}, {"editId", nullptr}}, "An online order's id needs its editId"},
    };
    for (const auto& row : rows) {
        json body = {
            {"restaurantId", w.rid}, {"tableId", w.table(0)},       {"id", "c-1"},
            {"editId", "e"},         {"items", lines_json({naan})}, {"couponCode", nullptr}};
        // update overrides the base body's members. In the last row, editId becomes null beside
        // online true.
        body.update(row.members);
        const auto a = svc.call("POST", "/api/orders", w.staff_token, body);
        EXPECT_EQ(a.status, 400) << row.members;
        EXPECT_EQ(a.body["message"], row.message) << row.members;
    }
    // No refused body left an order behind.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM orders"), 0);
}

// When the base lines carry prices, a line is matched by item and price together. After chai moves
// from 40 to 60, an edit from {chai@40} to {chai@60} takes off the 40 line and adds a 60 one: 60 ×
// 1.05 = 63. Sending edit e again changes nothing. In the second case, naan 50 plus chai 60 gives
// 115.5.
TEST_F(OrderFacts, LinesCountPerItemAndPriceWhenTheBaseCarriesPrices) {
    auto priced = [](double price) {
        return Step{.kind = Step::MenuPrice, .order = "Masala Chai", .extra = {{"price", price}}};
    };
    const std::vector<Sequence> sequences = {
        {"a line taken off after a price change and the item tapped again",
         {priced(40),
          {.items = {chai}, .status = 201, .remember = "A"},
          priced(60),
          {.order = "@A",
           .items = {at(chai, 60)},
           .base = Lines{chai},
           .edit = "e",
           .extra = kBilledPlain},
          {.order = "@A",
           .items = {at(chai, 60)},
           .base = Lines{chai},
           .edit = "e",
           .extra = kBilledPlain}},
         {{"@A", {at(chai, 60)}, 63, 0}}},
        {"the same item at two prices: two lines, and one taken off takes its own",
         {priced(40),
          {.items = {chai, naan}, .status = 201, .remember = "A"},
          priced(60),
          {.order = "@A",
           .items = {chai, naan, at(chai, 60)},
           .base = Lines{chai, naan},
           .edit = "e1",
           .extra = kBilledPlain},
          {.order = "@A",
           .items = {naan, at(chai, 60)},
           .base = Lines{chai, naan, at(chai, 60)},
           .edit = "e2",
           .extra = kBilledPlain}},
         {{"@A", {naan, at(chai, 60)}, 115.5, 0}}},
        {"an online edit after a price change takes the line off and adds at the menu's price",
         {priced(40),
          {.order = "t-1",
           .items = {chai},
           .base = Lines{},
           .edit = "e1",
           .extra = kOnline,
           .status = 201},
          priced(60),
          {.order = "t-1",
           .items = {at(chai, 60)},
           .base = Lines{chai},
           .edit = "e2",
           .extra = kOnline}},
         {{"t-1", {at(chai, 60)}, 63, 0}}},
        {"older app: base lines without prices count per menu item",
         {priced(40),
          {.items = {chai}, .status = 201, .remember = "A"},
          priced(60),
          {.order = "@A",
           .items = {at(chai, 60)},
           .base = Lines{chai},
           .base_unpriced = true,
           .edit = "e"}},
         {{"@A", {chai}, 42, 0}}},
    };
    // The older app's unpriced base counts chai per menu item, one in base and one in items. The
    // order therefore keeps its chai at 40: 42.
    play(sequences);
}

// A placement or edit sent again after its answer was lost.
TEST_F(OrderFacts, ALostOnlineAnswerIsTheSameOrderAndEdit) {
    // An online order of paneer on table 1, made by edit e1 from an empty base.
    auto placed = [](const std::string& id, int status = 201) {
        return Step{.order = id,
                    .table = 1,
                    .items = {paneer},
                    .base = Lines{},
                    .edit = "e1",
                    .extra = kOnline,
                    .status = status};
    };
    // Adds one line to the paneer with its own edit id, sent online.
    auto extended = [](const std::string& id, const Line& added, const std::string& edit) {
        return Step{.order = id,
                    .table = 1,
                    .items = {paneer, added},
                    .base = Lines{paneer},
                    .edit = edit,
                    .extra = kOnline};
    };
    // The same order and edit, queued offline after the online answer was lost.
    auto retaken = [](Step s) {
        // The new extra replaces kOnline, so the retaken step is an offline replay of the same id
        // and edit, dated a minute back.
        s.extra = with(kBilledPlain, {{"placedAgoMs", 60000}});
        s.status = 200;
        return s;
    };
    // Pays the paneer alone: 250 × 1.05.
    auto paid = [](const std::string& id) {
        return Step{.kind = Step::Pay, .order = id, .extra = {{"billedAmount", 262.5}}};
    };
    // t-3 holds naan once though e2 was sent twice: 315. In t-4, edits b1 and a2 both start from
    // {paneer}, and the chai b1 added stays beside a2's naan: (250 + 40 + 50) × 1.05 = 357.
    const std::vector<Sequence> sequences = {
        {"answer lost, the placement sent again",
         {placed("t-1"), placed("t-1", 200)},
         {{"t-1", {paneer}, 262.5, 1}}},
        {"answer lost, the order placed again offline and paid, the payment's answer lost too",
         {placed("t-2"), retaken(placed("t-2")), paid("t-2"), paid("t-2")},
         {{"t-2", {paneer}, 262.5, 1, "COMPLETED"}}},
        {"an online update whose answer was lost, sent again",
         {placed("t-3"), extended("t-3", naan, "e2"), extended("t-3", naan, "e2")},
         {{"t-3", {paneer, naan}, 315, 1}}},
        {"another terminal's lines stay under an online edit",
         {placed("t-4"), extended("t-4", chai, "b1"), extended("t-4", naan, "a2")},
         {{"t-4", {paneer, chai, naan}, 357, 1}}},
        {"an online placement takes only a live coupon",
         {{.kind = Step::DeleteCoupon, .order = "WELCOME10"},
          {.order = "t-5",
           .items = {paneer},
           .base = Lines{},
           .edit = "e",
           .coupon = "WELCOME10",
           .extra = kOnline,
           .status = 400,
           .message = "Coupon WELCOME10 is not valid"}},
         {}},
        {"a new online order for a table another terminal has just taken",
         {{.table = 2, .items = {chai}, .status = 201, .remember = "B"},
          {.order = "t-6",
           .table = 2,
           .items = {paneer},
           .base = Lines{},
           .edit = "e",
           .extra = kOnline,
           .status = 409,
           .message = "Table 3 is already occupied"}},
         {{"@B", {chai}, 42, 2}}},
    };
    // t-5 is refused because its coupon was deleted. t-6 is refused because B holds index 2, the
    // table the message calls Table 3. Neither makes an order.
    play(sequences);
    // One order per client id, however often it was sent; none for a refused one.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM orders WHERE client_id LIKE 't-%'"), 4);
}

// createdAt must fall within the request's window, moved back by the expected age. floor lets a
// time stored to the millisecond still be at or after the start.
TEST_F(OrderFacts, AReplayDatesTheOrderWhenItWasTaken) {
    auto replay = [&](const std::string& id, int table, json extra) {
        json body = {
            {"restaurantId", w.rid}, {"tableId", w.table(table)},  {"id", id},
            {"editId", "e"},         {"baseItems", json::array()}, {"items", lines_json({naan})},
            {"couponCode", nullptr}};
        body.update(extra);
        return svc.call("POST", "/api/orders", w.staff_token, body);
    };
    const struct {
        const char* what;
        json members;
        milliseconds expected_ago;
    } rows[] = {
        {"taken twenty minutes before the send", {{"placedAgoMs", 1'200'000}}, minutes{20}},
        {"at most seven days back", {{"placedAgoMs", 30LL * 24 * 3'600'000}}, days{7}},
        {"older app: dated on arrival", json::object(), {}},
        {"an online placement is dated now", {{"online", true}, {"placedAgoMs", 1'200'000}}, {}},
    };
    // Each row places on a table of its own, so no placement is refused for an occupied table.
    int table = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string id = "c-" + std::to_string(table);
        const auto before = system_clock::now();
        const auto a = replay(id, table++, row.members);
        const auto after = system_clock::now();
        ASSERT_EQ(a.status, 201) << a.raw;
        EXPECT_GE(when(id, "createdAt"), floor<milliseconds>(before - row.expected_ago));
        EXPECT_LE(when(id, "createdAt"), after - row.expected_ago);
    }
    // Only an order the request creates is dated so.
    const auto first = stored("c-0")["createdAt"];
    // A later edit of c-0 sends its own placedAgoMs, yet createdAt keeps the first request's
    // value.
    const auto edit = replay("c-0", 0, {{"editId", "e2"}, {"placedAgoMs", 5'000}});
    ASSERT_EQ(edit.status, 200) << edit.raw;
    EXPECT_EQ(stored("c-0")["createdAt"], first);

    // Every sales figure counts the order on the day it was taken.
    const auto two_days = replay("c-old", 5, {{"placedAgoMs", 2 * 24 * 3'600'000LL}});
    ASSERT_EQ(two_days.status, 201) << two_days.raw;
    ASSERT_EQ(svc.call("POST", "/api/orders/c-old/complete-payment", w.staff_token,
                       {{"billedAmount", 52.5}, {"paidAgoMs", 2 * 24 * 3'600'000LL - 60'000}})
                  .status,
              200);
    // The first ten characters of the ISO time give the day as YYYY-MM-DD, used as both start and
    // end of the range.
    const std::string day = stored("c-old")["createdAt"].get<std::string>().substr(0, 10);
    const auto that_day = svc.call(
        "GET", "/api/orders?restaurantId=" + w.rid + "&startDate=" + day + "&endDate=" + day,
        w.admin_token);
    ASSERT_EQ(that_day.status, 200);
    ASSERT_EQ(that_day.body.size(), 1u) << that_day.raw;
    EXPECT_EQ(that_day.body[0]["id"], stored("c-old")["id"]);
    const auto dash =
        svc.call("GET", "/api/restaurants/" + w.rid + "/analytics", w.admin_token).body;
    // The payment is dated two days back, so nothing counts toward today's revenue.
    EXPECT_EQ(dash["todayRevenue"], 0) << "nothing else was paid today";
    const auto week =
        svc.call("GET", "/api/restaurants/" + w.rid + "/analytics/detailed?timeframe=7days",
                 w.admin_token)
            .body;
    // The 7-day view still counts the 52.5.
    EXPECT_EQ(week["overview"]["totalRevenue"], 52.5);
}

// Ages too large for any integer type are accepted and clamped to seven days back. Negative,
// fractional and quoted ages are refused with the member's name. Each is sent first as placedAgoMs
// and then as paidAgoMs.
TEST_F(OrderFacts, AnAgeOfAnySizeCountsAsSevenDaysAndOnlyNegativeOrFractionalOnesAreRefused) {
    // Each age as the terminal writes it; nullptr: accepted and clamped to seven days back.
    const struct {
        const char* age;
        const char* refusal; // after the member's name
    } rows[] = {
        {"9223372036854775807", nullptr},
        {"9223372036854775808", nullptr},
        {"18446744073709551616", nullptr},
        {"1e16", nullptr},
        {"1e300", nullptr},
        {"-1", " must be 0 or more"},
        {"-9223372036854775809", " must be 0 or more"},
        {"-1e300", " must be 0 or more"},
        {"1.5", " must be a whole number"},
        {"1e-3", " must be a whole number"},
        {"\"60000\"", " must be a whole number"},
    };
    // The body with the age written in as it stands, so the parser meets the terminal's text.
    auto with_age = [](json body, const char* key, const char* age) {
        // A placeholder is dumped with the body, and its quoted form, five characters long, is
        // then replaced. The age reaches the service's parser as the raw text in the row, such as
        // 18446744073709551616.
        body[key] = "AGE";
        std::string text = body.dump();
        text.replace(text.find("\"AGE\""), 5, age);
        return text;
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.age);
        // Each order is paid before the next, which frees its table.
        const std::string id = "age-" + std::to_string(n++);
        const json order = {
            {"restaurantId", w.rid}, {"tableId", w.table(0)},      {"id", id},
            {"editId", "e"},         {"baseItems", json::array()}, {"items", lines_json({naan})},
            {"couponCode", nullptr}};
        const auto before = system_clock::now();
        const auto placed = svc.call_raw("POST", "/api/orders", w.staff_token,
                                         with_age(order, "placedAgoMs", row.age));
        // After a refusal, the same order is placed without an age, so there is an order to pay
        // below.
        if (row.refusal) {
            EXPECT_EQ(placed.status, 400) << placed.raw;
            EXPECT_EQ(placed.body["message"], std::string("placedAgoMs") + row.refusal);
            ASSERT_EQ(svc.call("POST", "/api/orders", w.staff_token, order).status, 201);
        } else {
            ASSERT_EQ(placed.status, 201) << placed.raw;
            // Clamped: createdAt is seven days back from the time of the request, within its
            // window.
            EXPECT_GE(when(id, "createdAt"), floor<milliseconds>(before - days{7}));
            EXPECT_LE(when(id, "createdAt"), system_clock::now() - days{7});
            // Paid at most seven days back too, which is when the order was taken.
            svc.db().exec("UPDATE orders SET created_at = '" +
                          plovani::iso_utc(system_clock::now() - days{30}) +
                          "' WHERE client_id = '" + id + "'");
        }
        const auto before_payment = system_clock::now();
        const auto paid =
            svc.call_raw("POST", "/api/orders/" + id + "/complete-payment", w.staff_token,
                         with_age({{"billedAmount", 52.5}}, "paidAgoMs", row.age));
        // A refused payment leaves the order pending. It is then paid without an age, which frees
        // table 0 for the next row.
        if (row.refusal) {
            EXPECT_EQ(paid.status, 400) << paid.raw;
            EXPECT_EQ(paid.body["message"], std::string("paidAgoMs") + row.refusal);
            EXPECT_EQ(stored(id)["status"], "PENDING");
            ASSERT_EQ(svc.call("POST", "/api/orders/" + id + "/complete-payment", w.staff_token,
                               {{"billedAmount", 52.5}})
                          .status,
                      200);
        } else {
            ASSERT_EQ(paid.status, 200) << paid.raw;
            // Clamped to seven days back. createdAt was moved thirty days back beforehand, so the
            // clamp is not held at the time the order was taken.
            EXPECT_GE(when(id, "completedAt"), floor<milliseconds>(before_payment - days{7}));
            EXPECT_LE(when(id, "completedAt"), system_clock::now() - days{7});
        }
    }
}

// A replay never moves an order. An edit sent with its old table leaves the order where a transfer
// put it, even after a new party B took the old table. An unknown tableId is accepted on an edit
// of a held order, (50 + 40) × 1.05 = 94.5, but refused with 404 on a new one. A new order c-3
// takes the table the request sends.
TEST_F(OrderFacts, AReplayNeverMovesAnOrder) {
    const std::vector<Sequence> sequences = {
        {"an offline edit sent after another terminal moved the order",
         {{.table = 1, .items = {paneer}, .status = 201, .remember = "A"},
          {.kind = Step::Transfer, .order = "@A", .table = 5},
          {.order = "@A", .table = 1, .items = {paneer, naan}, .base = Lines{paneer}, .edit = "e"}},
         {{"@A", {paneer, naan}, 315, 5}}},
        {"sent again after a new party took the table the order left",
         {{.table = 1, .items = {paneer}, .status = 201, .remember = "A"},
          {.kind = Step::Transfer, .order = "@A", .table = 5},
          {.table = 1, .items = {chai}, .status = 201, .remember = "B"},
          {.order = "@A", .table = 1, .items = {paneer, naan}, .base = Lines{paneer}, .edit = "e"},
          {.order = "@A", .table = 1, .items = {paneer, naan}, .base = Lines{paneer}, .edit = "e"}},
         {{"@A", {paneer, naan}, 315, 5}, {"@B", {chai}, 42, 1}}},
        {"older app: an extension without an edit id, by the client id, after a move",
         {{.order = "c-1", .table = 2, .items = {chai}, .status = 201, .remember = "A"},
          {.kind = Step::Transfer, .order = "c-1", .table = 6},
          {.order = "c-1", .table = 2, .items = {x(chai, 2)}}},
         {{"@A", {x(chai, 2)}, 84, 6}}},
        {"a table the service never got names only where a new order sits",
         {{.table = 3, .items = {naan}, .status = 201, .remember = "A"},
          {.order = "@A",
           .items = {naan, chai},
           .base = Lines{naan},
           .edit = "e",
           .extra = {{"tableId", "table-made-offline"}}},
          {.order = "c-2",
           .items = {naan},
           .edit = "e",
           .extra = {{"tableId", "table-made-offline"}},
           .status = 404}},
         {{"@A", {naan, chai}, 94.5, 3}}},
        {"an order the service does not hold yet takes the request's table",
         {{.order = "c-3", .table = 4, .items = {naan}, .edit = "e", .status = 201}},
         {{"c-3", {naan}, 52.5, 4}}},
    };
    // The older app's c-1 replay has no edit id and carries chai × 2 to table 2, yet the order
    // stays on table 6 at 80 × 1.05 = 84.
    play(sequences);
}

// completedAt is dated paidAgoMs back, clamped so that it is never before createdAt and never more
// than seven days back. Then every malformed age is refused, and its order stays pending.
TEST_F(OrderFacts, APaymentIsDatedWhenTheGuestPaid) {
    // run with no order sends no id, so each call makes a new order of one naan.
    auto place = [&](int table) {
        const auto a = run({.table = table, .items = {naan}, .status = 201});
        EXPECT_EQ(a.status, 201) << a.raw;
        return a.body["id"].get<std::string>();
    };
    // Moves createdAt back by writing the database directly, since a placement without placedAgoMs
    // is dated on arrival.
    auto created_ago = [&](const std::string& id, milliseconds ago) {
        svc.db().exec("UPDATE orders SET created_at = '" +
                      plovani::iso_utc(system_clock::now() - ago) + "' WHERE id = '" + id + "'");
    };
    // In the second row, paying 5 hours back falls before the creation 1 hour back, so completedAt
    // equals createdAt. In the last row, INT64_MAX milliseconds is clamped like 9 days against a
    // 30-day-old order.
    const struct {
        const char* what;
        milliseconds created_ago, paid_ago;
        bool at_creation; // else now - expected_ago
        milliseconds expected_ago;
    } rows[] = {
        {"paid two hours before the send", hours{3}, hours{2}, false, hours{2}},
        {"never before the order was taken", hours{1}, hours{5}, true, {}},
        {"at most seven days back", days{10}, days{9}, false, days{7}},
        {"a duration past any clock", days{30}, milliseconds{INT64_MAX}, false, days{7}},
    };
    // Every row places on table 0, which its successful payment frees again.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto id = place(0);
        created_ago(id, row.created_ago);
        const auto before = system_clock::now();
        const auto a = svc.call("POST", "/api/orders/" + id + "/complete-payment", w.staff_token,
                                {{"billedAmount", 52.5}, {"paidAgoMs", row.paid_ago.count()}});
        const auto after = system_clock::now();
        ASSERT_EQ(a.status, 200) << a.raw;
        const auto paid = when(id, "completedAt");
        if (row.at_creation) {
            EXPECT_EQ(paid, when(id, "createdAt"));
        } else {
            EXPECT_GE(paid, floor<milliseconds>(before - row.expected_ago));
            EXPECT_LE(paid, after - row.expected_ago);
        }
    }
    int table = 1;
    // Each malformed age gets a new table, because its order stays pending and keeps the table it
    // took.
    for (const auto& bad : {json(-1), json(1.5), json("60000")}) {
        const auto id = place(table++);
        const auto a = svc.call("POST", "/api/orders/" + id + "/complete-payment", w.staff_token,
                                {{"paidAgoMs", bad}});
        EXPECT_EQ(a.status, 400) << bad << ": " << a.raw;
        EXPECT_EQ(stored(id)["status"], "PENDING");
    }
}

} // namespace
