// The kept daily summary against a full recompute from the orders, after random payments,
// back-dated replays, changed lines, purges and deletions, at day boundaries of +05:30.
#include "db/daily_sales.hpp"
#include "db/migrations.hpp"
#include "db/orders_repo.hpp"
#include "db/report_rows.hpp"
#include "db/restaurants_repo.hpp"
#include "migrations_embedded.hpp"
#include "support/sales_days.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

using namespace std::chrono;
namespace db = plovani::db;
namespace reports = plovani::reports;
using nlohmann::json;
using reports::TimePoint;
using reports::Zone;

// An offset of 330 minutes is +05:30.
constexpr Zone kIndia{minutes{330}};
constexpr Zone kUtc{};
constexpr reports::Timeframe kTimeframes[] = {
    reports::Timeframe::today, reports::Timeframe::last_7_days, reports::Timeframe::last_30_days,
    reports::Timeframe::month, reports::Timeframe::year};
const std::vector<std::string> kRestaurants = {"r1", "r2", "r3"};
// Category names include an empty one, one with quotes and an ampersand, and a non-ASCII one.
const std::vector<std::string> kCategories = {"Mains", "Drinks", "", "Sweets \"& more\"", "Чай"};

// 18:30 UTC is local midnight at +05:30.
const TimePoint kNow = TimePoint{sys_days{2026y / 3 / 1}} + hours{18} + minutes{29} + seconds{59};

class Scratch {
  public:
    // The file is named after the process id so runs in parallel do not share a database. Files
    // left over from an earlier run are removed first.
    Scratch()
        : path_(std::filesystem::temp_directory_path() /
                ("plovani-daily-sales-" + std::to_string(::getpid()) + ".db")) {
        remove();
    }
    ~Scratch() { remove(); }
    std::string path() const { return path_.string(); }

  private:
    void remove() {
        // Also removes the write-ahead log and shared-memory files beside the database.
        for (const char* tail : {"", "-wal", "-shm"})
            std::filesystem::remove(path_.string() + tail);
    }
    std::filesystem::path path_;
};

// Random orders of a year and a half up to kNow, many of them a few minutes either side of
// local or UTC midnight.
class Orders {
  public:
    explicit Orders(db::Connection& conn) : conn_(conn) {}

    // live_ lists the restaurants that new orders may be given to.
    void add_restaurants() {
        for (const auto& id : kRestaurants)
            db::insert_restaurant(conn_, {id, "Venue " + id, "", "", "", std::nullopt, "t", "t"});
        live_ = kRestaurants;
    }

    // A deleted restaurant gets no later orders, but its ids stay in ids_.
    void delete_restaurant(const std::string& id) {
        db::delete_restaurant(conn_, id);
        std::erase(live_, id);
    }

    // Placed open, lines added, then paid or left open, as the service does it.
    void place(int count) {
        for (int i = 0; i < count; ++i) {
            db::OrderRow order = fresh(pick_time(), "PENDING");
            db::insert_order(conn_, order, std::nullopt);
            db::replace_order_items(conn_, order.id, lines());
            if (chance(0.8))
                pay(order);
        }
    }

    // A replay of an order that reached the service paid and dated in the past.
    void replay_paid(int count) {
        // Inserted already COMPLETED with a client id such as client-o12. fresh does not set
        // completed_at, unlike pay.
        for (int i = 0; i < count; ++i) {
            db::OrderRow order = fresh(pick_time(), "COMPLETED");
            db::insert_order(conn_, order, "client-" + order.id);
            db::replace_order_items(conn_, order.id, lines());
        }
    }

    // Lines and amounts of some orders changed after payment, and some paid orders reopened.
    void change_paid(int count) {
        // Draws from every id ever issued, including orders already purged or of deleted
        // restaurants. Those are not found and are skipped.
        for (int i = 0; i < count; ++i) {
            auto order = db::find_order(conn_, ids_[pick(ids_.size())]);
            if (!order)
                continue;
            db::replace_order_items(conn_, order->id, lines());
            order->final_amount = amount();
            if (chance(0.3))
                order->status = order->status == "COMPLETED" ? "PENDING" : "COMPLETED";
            db::update_order(conn_, *order);
        }
    }

    // The month is taken in the given zone and its bounds are turned into UTC text. A UTC month
    // therefore starts and ends at 05:30 local time, cutting through local days.
    void purge_month(const std::string& restaurant, TimePoint in_month, Zone zone) {
        const auto span = reports::month_span(std::nullopt, in_month, zone);
        db::purge_orders(conn_, restaurant, reports::iso_utc(span->begin),
                         reports::iso_utc(span->end));
    }

  private:
    // Ids run o0, o1, and so on, and the bill number is the index plus one. Created and updated
    // times are the same instant.
    db::OrderRow fresh(TimePoint at, const std::string& status) {
        db::OrderRow order;
        order.id = "o" + std::to_string(ids_.size());
        order.restaurant_id = live_[pick(live_.size())];
        order.table_number = "1";
        order.bill_number = static_cast<int64_t>(ids_.size()) + 1;
        order.status = status;
        order.final_amount = amount();
        order.created_at = order.updated_at = reports::iso_utc(at);
        ids_.push_back(order.id);
        return order;
    }

    void pay(db::OrderRow& order) {
        order.status = "COMPLETED";
        order.final_amount = amount();
        // Payment is dated at creation, so it falls on the same day as the order.
        order.completed_at = order.created_at;
        db::update_order(conn_, order);
    }

    std::vector<db::OrderItemRow> lines() {
        std::vector<db::OrderItemRow> out;
        // 1 to 4 lines, each with quantity 1 to 5.
        const size_t n = 1 + pick(4);
        for (size_t i = 0; i < n; ++i) {
            out.push_back({"l" + std::to_string(next_line_++), "m", "Dish", "",
                           kCategories[pick(kCategories.size())], amount(),
                           static_cast<int64_t>(1 + pick(5))});
        }
        return out;
    }

    TimePoint pick_time() {
        // A UTC day from 0 to 539 days before kNow's day.
        const sys_days day = floor<days>(kNow) - days{static_cast<int>(pick(540))};
        if (chance(0.4)) {
            // Within ten minutes of local midnight (18:30 UTC) or of UTC midnight.
            const auto midnight =
                chance(0.5) ? TimePoint{day} + hours{18} + minutes{30} : TimePoint{day};
            // An offset of pick(1200) − 600 seconds lies within ten minutes either side. On kNow's
            // own day, 18:30 plus 300 seconds gives 18:35, so some orders fall just after kNow.
            return midnight + seconds{static_cast<int>(pick(1200)) - 600};
        }
        return TimePoint{day} + seconds{static_cast<int>(pick(86400))};
    }
    // 0.00 to 1999.99, plus half a cent in about one draw in ten, such as 12.34 becoming 12.345.
    double amount() { return static_cast<double>(pick(200000)) / 100 + 0.005 * chance(0.1); }
    // Draws 0 to n − 1 inclusive, so n must be at least 1.
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    db::Connection& conn_;
    // The fixed seed makes every run draw the same orders.
    std::mt19937 random_{20260301};
    std::vector<std::string> live_;
    std::vector<std::string> ids_;
    int next_line_ = 0;
};

// The types must match first, so an integer and a float count as different types. Numbers then
// agree within 1e-6, and arrays and objects are walked element by element, with the failure path
// built up as where/key/[].
void expect_same(const json& kept, const json& full, const std::string& where) {
    ASSERT_EQ(kept.type(), full.type()) << where;
    if (kept.is_number() && full.is_number()) {
        EXPECT_NEAR(kept.get<double>(), full.get<double>(), 1e-6) << where;
    } else if (kept.is_structured()) {
        ASSERT_EQ(kept.size(), full.size())
            << where << ": " << kept.dump() << " vs " << full.dump();
        for (auto k = kept.begin(), f = full.begin(); k != kept.end(); ++k, ++f) {
            if (kept.is_object()) {
                ASSERT_EQ(k.key(), f.key()) << where;
            }
            expect_same(*k, *f, where + "/" + (kept.is_object() ? k.key() : "[]"));
        }
    } else {
        EXPECT_EQ(kept, full) << where;
    }
}

// Every timeframe of every restaurant, just before and at local midnight, from the summary and
// from all the orders.
void expect_summary_matches_orders(db::Connection& conn, Zone zone) {
    // 18:30 UTC on kNow's UTC day is one second after kNow, so both sides of local midnight are
    // checked, as well as 45 days later.
    const TimePoint local_midnight = TimePoint{floor<days>(kNow)} + hours{18} + minutes{30};
    for (const TimePoint now : {kNow, local_midnight, local_midnight + days{45}}) {
        for (const auto& restaurant : kRestaurants) {
            const auto orders = db::load_report_orders(conn, restaurant, std::nullopt);
            const auto all_days = plovani::testing::sales_days_of(orders, zone);
            for (const auto timeframe : kTimeframes) {
                // The summary is loaded only for the timeframe's days, while the recompute is
                // given every day of the restaurant's orders.
                const auto kept = db::load_daily_sales(
                    conn, restaurant, reports::timeframe_days(timeframe, now, zone));
                expect_same(reports::detailed_analytics(timeframe, kept, now, zone),
                            reports::detailed_analytics(timeframe, all_days, now, zone),
                            restaurant + " " + reports::iso_utc(now) + " timeframe " +
                                std::to_string(static_cast<int>(timeframe)));
            }
        }
    }
}

TEST(DailySales, KeptSummaryAnswersAsAFullRecompute) {
    Scratch scratch;
    db::Connection conn(scratch.path());
    db::apply_migrations(conn);
    // The first call rebuilds the summary for the zone and answers true. A second call for the
    // same zone answers false.
    EXPECT_TRUE(db::key_daily_sales_to(conn, kIndia));
    EXPECT_FALSE(db::key_daily_sales_to(conn, kIndia));
    Orders orders(conn);
    {
        db::WriteTransaction tx(conn);
        orders.add_restaurants();
        orders.place(1500);
        orders.replay_paid(300);
        orders.change_paid(200);
        tx.commit();
    }
    expect_summary_matches_orders(conn, kIndia);

    // A purge of this month and one of another zone's month, cut through local days.
    orders.purge_month("r1", kNow, kIndia);
    orders.purge_month("r2", kNow - days{40}, kUtc);
    orders.delete_restaurant("r3");
    expect_summary_matches_orders(conn, kIndia);
    auto& gone = conn.prepare("SELECT COUNT(*) FROM daily_sales WHERE restaurant_id = 'r3'");
    ASSERT_TRUE(gone.step());
    EXPECT_EQ(gone.integer(0), 0);
    gone.run();

    // Started in another zone, the summary is rebuilt for it, and kept there.
    EXPECT_TRUE(db::key_daily_sales_to(conn, kUtc));
    expect_summary_matches_orders(conn, kUtc);
    {
        db::WriteTransaction tx(conn);
        orders.place(200);
        tx.commit();
    }
    expect_summary_matches_orders(conn, kUtc);
}

TEST(DailySales, TheMigrationSummarizesTheOrdersAlreadyStored) {
    Scratch scratch;
    db::Connection conn(scratch.path());
    // The schema as it stood before the summary came.
    int version = 0;
    // Runs each migration before the first whose name mentions daily_sales. user_version is then
    // set to that count so apply_migrations resumes there: if that migration is at index 5,
    // migrations 0 to 4 run and user_version becomes 5.
    while (plovani::db::kMigrations[version].name.find("daily_sales") == std::string_view::npos)
        conn.exec(plovani::db::kMigrations[version++].sql);
    conn.exec("PRAGMA user_version = " + std::to_string(version));
    Orders orders(conn);
    {
        db::WriteTransaction tx(conn);
        orders.add_restaurants();
        orders.place(600);
        orders.replay_paid(100);
        tx.commit();
    }
    // Applies the daily_sales migration and any after it to orders stored without a summary.
    db::apply_migrations(conn);
    expect_summary_matches_orders(conn, kUtc);
    EXPECT_TRUE(db::key_daily_sales_to(conn, kIndia));
    expect_summary_matches_orders(conn, kIndia);
}

} // namespace
