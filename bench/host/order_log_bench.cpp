// Time to append one order to the monthly log, over 1,000 rows, against a bare
// open-append-close of the same bytes measured in the same run.
#include <chrono>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "commands/order_log.hpp"

namespace {

// Row count for all three timed loops and the divisor in ms_per_row.
constexpr int kRows = 1000;

// One fixed order with a coupon, a discount and three items, appended unchanged on every row.
const char* const kOrder =
    R"({"id":"3b8f2c1e-7a55-4d0e-9c1b-5f8e2a6d9c10","billNumber":1042,"restaurantId":"r-1",)"
    R"("tableId":"t-5","table":{"number":"T5"},"status":"PENDING","couponCode":"SAVE10",)"
    R"("discountAmount":25,"totalAmount":250,"taxAmount":11.25,"finalAmount":236.25,)"
    R"("paymentMethod":"CASH","createdAt":"2026-03-14T12:30:00.000Z","items":[)"
    R"({"id":"i1","menuItemId":"m1","price":120,"quantity":1,"menuItem":{"name":"Masala Dosa",)"
    R"("image":"x","category":{"name":"Mains"}}},)"
    R"({"id":"i2","menuItemId":"m2","price":40,"quantity":2,"menuItem":{"name":"Filter Coffee",)"
    R"("image":"x","category":{"name":"Drinks"}}},)"
    R"({"id":"i3","menuItemId":"m3","price":50,"quantity":1,"menuItem":{"name":"Vada",)"
    R"("image":"x","category":{"name":"Snacks"}}}]})";

// Total time in milliseconds divided by kRows, e.g. 2,500 ms over 1,000 rows gives 2.5 ms/row.
double ms_per_row(std::chrono::steady_clock::duration total) {
    return std::chrono::duration<double, std::milli>(total).count() / kRows;
}

} // namespace

int main() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "plovani-order-log-bench-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable string
    // written through data(); it returns null on failure.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root = pattern;

    const auto log_start = std::chrono::steady_clock::now();
    // The log goes under root/log. The loop stops at the first failed append and prints the
    // outcome's text.
    for (int i = 0; i < kRows; ++i) {
        const plovani::CommandOutcome outcome =
            plovani::save_order_locally(kOrder, (root / "log").string());
        if (!outcome.ok) {
            std::fprintf(stderr, "%s\n", outcome.text.c_str());
            return 1;
        }
    }
    const auto log_total = std::chrono::steady_clock::now() - log_start;

    // The baselines write the very row the log appends, so the comparison is over the same bytes.
    const std::string row = plovani::build_order_row(nlohmann::json::parse(kOrder)) + '\n';
    const std::string baseline_file = (root / "baseline.csv").string();
    const auto base_start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRows; ++i) {
        // Opening and closing per row matches the log, which also opens the file on each append.
        std::FILE* file = std::fopen(baseline_file.c_str(), "ab");
        if (file == nullptr || std::fwrite(row.data(), 1, row.size(), file) != row.size()) {
            std::perror("baseline");
            return 1;
        }
        std::fclose(file);
    }
    const auto base_total = std::chrono::steady_clock::now() - base_start;

    // The same with the row flushed to the disk before the file is closed, as the log does.
    const auto synced_start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRows; ++i) {
        std::FILE* file = std::fopen(baseline_file.c_str(), "ab");
        if (file == nullptr || std::fwrite(row.data(), 1, row.size(), file) != row.size() ||
            std::fflush(file) != 0 || fdatasync(fileno(file)) != 0) {
            std::perror("synced baseline");
            return 1;
        }
        std::fclose(file);
    }
    const auto synced_total = std::chrono::steady_clock::now() - synced_start;

    // The temporary tree is removed before the results are printed.
    std::filesystem::remove_all(root);
    const double log_ms = ms_per_row(log_total);
    const double base_ms = ms_per_row(base_total);
    const double synced_ms = ms_per_row(synced_total);
    std::printf("order log append (row flushed to the disk): %.4f ms/row over %d rows\n", log_ms,
                kRows);
    std::printf("baseline open+write+close:                  %.4f ms/row\n", base_ms);
    std::printf("baseline open+write+fdatasync+close:        %.4f ms/row\n", synced_ms);
    // A ratio near 1 to the flushed baseline means the log costs little beyond its own disk flush.
    std::printf("ratio to the unflushed baseline: %.2f; to the flushed one: %.2f\n",
                log_ms / base_ms, log_ms / synced_ms);
    std::printf("(files in %s)\n", std::filesystem::temp_directory_path().c_str());
    return 0;
}
