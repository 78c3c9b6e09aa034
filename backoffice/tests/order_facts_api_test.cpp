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

struct Line {
    std::string item;
    int quantity;
    double price;
    bool operator==(const Line&) const = default;
};
using Lines = std::vector<Line>;

std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << l.item << " x" << l.quantity << " @" << l.price;
}

const Line paneer{"Paneer Tikka", 1, 250}, chicken{"Butter Chicken", 1, 320},
    naan{"Butter Naan", 1, 50}, chai{"Masala Chai", 1, 40}, biryani{"Veg Biryani", 1, 100};
Line x(Line l, int quantity) {
    l.quantity = quantity;
    return l;
}

struct Step {
    enum Kind { Place, Pay, Transfer, Settings, MenuPrice, DeleteCoupon, MakeCoupon } kind = Place;
    // Place, Pay, Transfer: "" sends no id, "@A" the service id remembered as A, any other text
    // is a client id. MenuPrice: the item's name; coupons: the code.
    std::string order = {};
    int table = 0; // Place: the table sent; Transfer: the target
    Lines items = {};
    std::optional<Lines> base = {}; // baseItems, sent with prices
    std::string edit = {};
    std::string coupon = {};
    json extra = json::object(); // further members of the body
    int status = 200;
    std::string message = {}; // the refusal's message, when one is expected
    std::string remember = {};
};

struct Held {
    std::string order;
    Lines lines;
    double final_amount;
    int table; // -1: on no table
    std::string status = "PENDING";
};

struct Sequence {
    const char* what;
    std::vector<Step> steps;
    std::vector<Held> held;
};

class OrderFacts : public ::testing::Test {
  protected:
    TestService svc;
    DemoWorld w{svc};
    std::map<std::string, std::string> remembered;

    std::string id_of(const std::string& ref) {
        return ref.starts_with("@") ? remembered.at(ref.substr(1)) : ref;
    }
    json lines_json(const Lines& lines) {
        json out = json::array();
        for (const auto& l : lines)
            out.push_back(
                {{"menuItemId", w.item(l.item)}, {"quantity", l.quantity}, {"price", l.price}});
        return out;
    }
    json coupon_id(const std::string& code) {
        for (const auto& c : svc.call("GET", "/api/coupons", w.admin_token).body) {
            if (c["code"] == code)
                return c["id"];
        }
        throw std::runtime_error("no coupon " + code);
    }
    Answer run(const Step& s) {
        json body = s.extra;
        switch (s.kind) {
        case Step::Pay:
            body["paymentMethod"] = "CASH";
            return svc.call("POST", "/api/orders/" + id_of(s.order) + "/complete-payment",
                            w.staff_token, body);
        case Step::Transfer:
            return svc.call("POST", "/api/orders/" + id_of(s.order) + "/transfer", w.staff_token,
                            {{"newTableId", w.table(s.table)}});
        case Step::Settings:
            return svc.call("PATCH", "/api/restaurants/" + w.rid + "/settings", w.admin_token,
                            body);
        case Step::MenuPrice:
            return svc.call("PATCH", "/api/menu-items/" + w.item(s.order), w.admin_token, body);
        case Step::DeleteCoupon:
            return svc.call("DELETE", "/api/coupons/" + coupon_id(s.order).get<std::string>(),
                            w.admin_token);
        case Step::MakeCoupon:
            body["code"] = s.order;
            body["restaurantId"] = w.rid;
            return svc.call("POST", "/api/coupons", w.admin_token, body);
        case Step::Place:
            break;
        }
        body["restaurantId"] = w.rid;
        if (!body.contains("tableId"))
            body["tableId"] = w.table(s.table);
        body["items"] = lines_json(s.items);
        body["couponCode"] = s.coupon.empty() ? json(nullptr) : json(s.coupon);
        if (!s.order.empty())
            body["id"] = id_of(s.order);
        if (!s.edit.empty())
            body["editId"] = s.edit;
        if (s.base)
            body["baseItems"] = lines_json(*s.base);
        return svc.call("POST", "/api/orders", w.staff_token, body);
    }
    static Lines lines_of(const json& order) {
        Lines out;
        for (const auto& i : order["items"])
            out.push_back({i["menuItemName"].get<std::string>(), i["quantity"].get<int>(),
                           i["price"].get<double>()});
        return out;
    }
    std::string table_id(int index) { return index < 0 ? std::string() : w.table(index); }
    // Which order each table holds, as the floor reads it.
    std::map<std::string, std::string> seated() {
        std::map<std::string, std::string> out;
        for (const auto& t : svc.call("GET", "/api/tables", w.staff_token).body) {
            if (t["status"] == "OCCUPIED")
                out[t["id"]] = t["currentOrderId"];
        }
        return out;
    }
    void play(const std::vector<Sequence>& sequences) {
        for (const auto& seq : sequences) {
            SCOPED_TRACE(seq.what);
            remembered.clear();
            for (size_t n = 0; n < seq.steps.size(); ++n) {
                const auto& step = seq.steps[n];
                const auto a = run(step);
                ASSERT_EQ(a.status, step.status) << "step " << n + 1 << ": " << a.raw;
                if (!step.message.empty()) {
                    EXPECT_EQ(a.body["message"], step.message) << "step " << n + 1;
                }
                if (!step.remember.empty())
                    remembered[step.remember] = a.body["id"];
            }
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
                const bool open = h.status == "PENDING" && h.table >= 0;
                EXPECT_EQ(open ? tables[table_id(h.table)] : "", open ? o.body["id"] : "")
                    << h.order << " seated on its table";
                if (open)
                    tables.erase(table_id(h.table));
            }
            EXPECT_TRUE(tables.empty()) << "tables held by no order the sequence names";
            free_tables();
        }
    }
    void free_tables() {
        for (const auto& o :
             svc.call("GET", "/api/orders?restaurantId=" + w.rid, w.admin_token).body) {
            if (o["status"] == "PENDING")
                svc.call("POST", "/api/orders/" + o["id"].get<std::string>() + "/complete-payment",
                         w.staff_token);
        }
    }
    json stored(const std::string& ref) {
        return svc.call("GET", "/api/orders/" + id_of(ref), w.staff_token).body;
    }
};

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
    play(sequences);
}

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
    play(sequences);
}

TEST_F(OrderFacts, APaymentIsDatedWhenTheGuestPaid) {
    auto place = [&](int table) {
        const auto a = run({.table = table, .items = {naan}, .status = 201});
        EXPECT_EQ(a.status, 201) << a.raw;
        return a.body["id"].get<std::string>();
    };
    auto created_ago = [&](const std::string& id, milliseconds ago) {
        svc.db().exec("UPDATE orders SET created_at = '" +
                      plovani::iso_utc(system_clock::now() - ago) + "' WHERE id = '" + id + "'");
    };
    auto when = [&](const std::string& id, const char* key) {
        return *plovani::parse_iso_utc(stored(id)[key].get<std::string>());
    };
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
    for (const auto& bad : {json(-1), json(1.5), json("60000")}) {
        const auto id = place(table++);
        const auto a = svc.call("POST", "/api/orders/" + id + "/complete-payment", w.staff_token,
                                {{"paidAgoMs", bad}});
        EXPECT_EQ(a.status, 400) << bad << ": " << a.raw;
        EXPECT_EQ(stored(id)["status"], "PENDING");
    }
}

} // namespace
