// Sequences of order requests as terminals send them, online and replayed from the offline
// queue, each ending with what the service holds for the order.
#include "support/test_service.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace plovani::testing;

namespace {

// One request or admin action in a sequence. Designated initializers set only the fields a step
// needs, and the rest keep these defaults.
struct Step {
    enum Kind { Place, Pay, DeleteItem, DeleteCoupon } kind = Place;
    // Place and Pay: "" sends no id (online), "@A" the service id of the order remembered as A,
    // any other text is a client id made offline. DeleteItem / DeleteCoupon: the name or code.
    std::string order = {};
    // Table index, resolved through w.table.
    int table = 0;
    // The lines sent as items.
    Lines items = {};
    // The lines sent as baseItems. They are sent only when edit is set.
    Lines base = {};
    std::string edit = {};   // the editId, none when empty
    std::string coupon = {}; // the couponCode, null when empty
    // The status the step must get. 200 is an update or replay of a held order, 201 a created one,
    // and 400 or 409 a refusal.
    int status = 200;
    std::string remember = {}; // remember the answered order as this name
};

// A named run of steps, followed by a check of one order's stored lines and amounts.
struct Sequence {
    const char* what;
    std::vector<Step> steps;
    // Written like Step::order, mostly "@A".
    std::string order; // the order checked at the end
    Lines expected;    // its lines at the end, in order
    // Percent taken off the subtotal before tax when checking finalAmount. 0 means no coupon.
    double coupon_percent = 0;
};

// A line's price is ignored online.
class Placement : public OrderTest {
  protected:
    // Pay, DeleteItem and DeleteCoupon return early. Only Place falls through to build an order
    // body.
    Answer run(const Step& s) {
        switch (s.kind) {
        case Step::Pay:
            return svc.call("POST", "/api/orders/" + id_of(s.order) + "/complete-payment",
                            w.staff_token, {{"paymentMethod", "CASH"}});
        case Step::DeleteItem:
            return svc.call("DELETE", "/api/menu-items/" + w.item(s.order), w.admin_token);
        case Step::DeleteCoupon:
            // The coupon is addressed by its code, turned into an id through coupon_id.
            return svc.call("DELETE", "/api/coupons/" + coupon_id(s.order), w.admin_token);
        case Step::Place:
            break;
        }
        // couponCode is always present, and null when the step has none, so an online placement
        // without a coupon sends an explicit null.
        json body = {{"restaurantId", w.rid},
                     {"tableId", w.table(s.table)},
                     {"items", lines_json(s.items)},
                     {"couponCode", s.coupon.empty() ? json(nullptr) : json(s.coupon)}};
        // With no order named, no id is sent, which is the online form.
        if (!s.order.empty())
            body["id"] = id_of(s.order);
        // baseItems goes only with an editId. Steps without edit send neither.
        if (!s.edit.empty()) {
            body["editId"] = s.edit;
            body["baseItems"] = lines_json(s.base);
        }
        return svc.call("POST", "/api/orders", w.staff_token, body);
    }
};

TEST_F(Placement, SequencesEndWithTheLinesAndAmountsOfTheLastBill) {
    // Catalogue prices of five items. A line's price is ignored online but kept by a replay, as
    // one sequence checks.
    const Line paneer{"Paneer Tikka", 1, 250}, roll{"Veg Spring Roll", 1, 180},
        biryani{"Veg Biryani", 1, 100}, naan{"Butter Naan", 1, 50}, chai{"Masala Chai", 1, 40};
    // Copies a line with another quantity; at copies it with another price.
    auto x = [](Line l, int quantity) {
        l.quantity = quantity;
        return l;
    };
    auto at = [](Line l, double price) {
        l.price = price;
        return l;
    };
    // Each sequence ends by checking the order named in its third field. Client ids c-2, c-4, c-9,
    // c-10, c-11 and c-12 appear, six in all, which the final client-id count checks. In "two
    // terminals edit one order", t1 adds naan and t2 turns chai to 2. Each edit counts once
    // however often it is re-sent, so the result is chai 2, naan and paneer. The HALF50 sequence
    // expects no discount because its edit sends a null couponCode.
    const std::vector<Sequence> sequences = {
        {"online order extended offline (no doubling)",
         {{.table = 0, .items = {paneer}, .status = 201, .remember = "A"},
          {.order = "@A", .table = 0, .items = {paneer, roll}, .base = {paneer}, .edit = "e1"}},
         "@A",
         {paneer, roll}},
        {"offline order changed during its first call, re-sent with the service id",
         {{.order = "c-2",
           .table = 1,
           .items = {biryani},
           .edit = "e2",
           .status = 201,
           .remember = "B"},
          {.order = "@B", .table = 1, .items = {x(biryani, 3)}, .edit = "e2"}},
         "@B",
         {x(biryani, 3)}},
        {"the same edit sent again",
         {{.table = 2, .items = {chai}, .status = 201, .remember = "A"},
          {.order = "@A", .table = 2, .items = {chai, x(naan, 2)}, .base = {chai}, .edit = "e"},
          {.order = "@A", .table = 2, .items = {chai, x(naan, 2)}, .base = {chai}, .edit = "e"}},
         "@A",
         {chai, x(naan, 2)}},
        {"lost answer of an offline creation",
         {{.order = "c-4", .table = 3, .items = {naan}, .edit = "e4", .status = 201},
          {.order = "c-4", .table = 3, .items = {naan}, .edit = "e4", .remember = "A"}},
         "@A",
         {naan}},
        {"a line reduced and a line removed offline",
         {{.table = 4, .items = {x(paneer, 2), chai, naan}, .status = 201, .remember = "A"},
          {.order = "@A",
           .table = 4,
           .items = {paneer, naan},
           .base = {x(paneer, 2), chai, naan},
           .edit = "e"}},
         "@A",
         {paneer, naan}},
        {"lines added online between two offline sends",
         {{.table = 5, .items = {chai}, .status = 201, .remember = "A"},
          {.order = "@A", .table = 5, .items = {chai, naan}, .base = {chai}, .edit = "e"},
          {.table = 5, .items = {chai, naan, paneer}},
          {.order = "@A", .table = 5, .items = {chai, x(naan, 2)}, .base = {chai}, .edit = "e"}},
         "@A",
         {chai, x(naan, 2), paneer}},
        {"two terminals edit one order",
         {{.table = 6, .items = {chai}, .status = 201, .remember = "A"},
          {.order = "@A", .table = 6, .items = {chai, naan}, .base = {chai}, .edit = "t1"},
          {.order = "@A", .table = 6, .items = {x(chai, 2)}, .base = {chai}, .edit = "t2"},
          {.order = "@A", .table = 6, .items = {chai, naan}, .base = {chai}, .edit = "t1"},
          {.order = "@A", .table = 6, .items = {x(chai, 2), paneer}, .base = {chai}, .edit = "t2"}},
         "@A",
         {x(chai, 2), naan, paneer}},
        {"older app: offline extension re-sent, grown, folded in by an online update",
         {{.table = 7, .items = {x(biryani, 2)}, .status = 201, .remember = "A"},
          {.order = "@A", .table = 7, .items = {naan}},
          {.order = "@A", .table = 7, .items = {naan}},
          {.order = "@A", .table = 7, .items = {naan, x(chai, 3)}},
          {.table = 7, .items = {paneer, chai}},
          {.order = "@A", .table = 7, .items = {x(naan, 2)}},
          {.order = "@A", .table = 7, .items = {x(naan, 2)}}},
         "@A",
         {paneer, chai, x(naan, 2)}},
        {"older app: an offline order replayed replaces its lines; paid, a repeat is answered",
         {{.order = "c-9", .table = 0, .items = {chai}, .status = 201},
          {.order = "c-9", .table = 0, .items = {x(chai, 3)}, .remember = "A"},
          {.kind = Step::Pay, .order = "c-9"},
          {.order = "c-9", .table = 0, .items = {x(chai, 3)}},
          {.order = "c-9", .table = 0, .items = {x(naan, 9)}, .status = 409}},
         "@A",
         {x(chai, 3)}},
        {"paid order: the same edit again is answered, a changed one refused",
         {{.order = "c-10",
           .table = 1,
           .items = {naan},
           .edit = "e",
           .status = 201,
           .remember = "A"},
          {.kind = Step::Pay, .order = "@A"},
          {.order = "@A", .table = 1, .items = {naan}, .edit = "e"},
          {.order = "c-10", .table = 1, .items = {naan}, .edit = "e"},
          {.order = "@A", .table = 1, .items = {x(naan, 2)}, .edit = "e", .status = 409},
          {.order = "@A", .table = 1, .items = {naan, chai}, .edit = "other", .status = 409}},
         "@A",
         {naan}},
        {"a replay keeps the prices it carries",
         {{.order = "c-11",
           .table = 2,
           .items = {at(naan, 45)},
           .edit = "e",
           .status = 201,
           .remember = "A"},
          {.order = "@A", .table = 2, .items = {at(naan, 45), at(chai, 38)}, .edit = "e"}},
         "@A",
         {at(naan, 45), at(chai, 38)}},
        {"older app: an extension naming no coupon keeps the order's coupon",
         {{.table = 4,
           .items = {x(biryani, 2)},
           .coupon = "WELCOME10",
           .status = 201,
           .remember = "A"},
          {.order = "@A", .table = 4, .items = {naan}},
          {.order = "@A", .table = 4, .items = {naan}}},
         "@A",
         {x(biryani, 2), naan},
         10},
        {"an edit of an order the terminal had read sets its coupon as the cart had it",
         {{.table = 5, .items = {chai}, .coupon = "HALF50", .status = 201, .remember = "A"},
          {.order = "@A", .table = 5, .items = {chai, naan}, .base = {chai}, .edit = "e"}},
         "@A",
         {chai, naan}},
        {"a replay naming a deleted menu item and a deleted coupon is accepted as billed",
         {{.kind = Step::DeleteItem, .order = "Masala Chai"},
          {.kind = Step::DeleteCoupon, .order = "WELCOME10"},
          {.table = 3, .items = {chai}, .status = 400},
          {.table = 3, .items = {naan}, .coupon = "WELCOME10", .status = 400},
          {.order = "c-12",
           .table = 3,
           .items = {x(chai, 2), naan},
           .edit = "e",
           .coupon = "WELCOME10",
           .status = 201,
           .remember = "A"}},
         "@A",
         {x(chai, 2), naan},
         10},
    };
    for (const auto& seq : sequences) {
        SCOPED_TRACE(seq.what);
        // Names such as A are reused by several sequences, so the map starts empty for each.
        remembered.clear();
        for (size_t n = 0; n < seq.steps.size(); ++n) {
            const auto& step = seq.steps[n];
            const auto a = run(step);
            // ASSERT ends the sequence at the first wrong status. Steps are reported counting from
            // 1.
            ASSERT_EQ(a.status, step.status) << "step " << n + 1 << ": " << a.raw;
            // Only steps with a name record the answered id, which later steps use as "@name".
            if (!step.remember.empty())
                remembered[step.remember] = a.body["id"];
        }
        // What is stored, read back afresh, not only what the last answer said.
        const auto stored = svc.call("GET", "/api/orders/" + id_of(seq.order), w.staff_token);
        ASSERT_EQ(stored.status, 200) << stored.raw;
        // The comparison is ordered, so the order of the lines is checked too.
        EXPECT_EQ(lines_of(stored.body), seq.expected);
        // Totals are rebuilt from the expected lines. For the WELCOME10 extension, two biryani and
        // one naan give 250, that is 225 after 10 percent, and 236.25 after 5 percent tax.
        double subtotal = 0;
        for (const auto& l : seq.expected)
            subtotal += l.price * l.quantity;
        const double taxable = subtotal * (1 - seq.coupon_percent / 100);
        // 1e-9 absorbs binary rounding in the products and sums.
        EXPECT_NEAR(stored.body["totalAmount"].get<double>(), subtotal, 1e-9);
        EXPECT_NEAR(stored.body["finalAmount"].get<double>(), taxable * 1.05, 1e-9);
        // Sequences reuse table indexes (index 0 in the first and the ninth), so open orders are
        // paid before the next sequence starts.
        pay_open_orders();
    }
    // One order per client id, however often it was sent.
    EXPECT_EQ(svc.count("SELECT COUNT(*) FROM orders WHERE client_id IS NOT NULL"), 6);
}

} // namespace
