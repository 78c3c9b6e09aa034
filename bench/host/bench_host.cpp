// Prints the time serve_page_request takes for the largest script of the embedded web
// application against a bare brotli decode of the same bytes, and the time per row of
// appending to the monthly order log.
#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/order_log.hpp"
#include "host/assets.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `run` `rounds` times, timing each call on the steady clock, and returns the middle time
// after sorting. With 101 rounds that is index 50, the 51st fastest. `rounds` must be at least 1,
// or times[0] is read from an empty vector.
template <typename F> double median_ms(int rounds, F&& run) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main() {
    const auto table = plovani::embedded_asset_table();
    const plovani::EmbeddedAsset* script = nullptr;
    // Keeps the ".js" asset with the largest compressed size; on a tie the earlier one stays.
    for (const auto& asset : table) {
        if (asset.key.ends_with(".js") &&
            (!script || asset.brotli.size() > script->brotli.size())) {
            script = &asset;
        }
    }
    if (script == nullptr) {
        std::fprintf(stderr, "no script in the embedded table\n");
        return 1;
    }
    // The decoded bytes set the output size; when they cannot be read the size is 0 and the
    // buffers are empty.
    const auto plain = plovani::read_embedded_file(table, script->key);
    const size_t plain_size = plain ? plain->size() : 0;
    // One buffer sized to the decoded script, reused by every round of the bare decode.
    std::vector<std::uint8_t> out(plain_size);
    constexpr int kRounds = 101;
    // Each timed body adds to this volatile value, so the compiler cannot drop the decode as
    // unused work.
    volatile size_t sink = 0;
    const double bare = median_ms(kRounds, [&] {
        // The size is reset each round because BrotliDecoderDecompress takes it as the room
        // available and writes back the decoded length.
        size_t size = out.size();
        BrotliDecoderDecompress(script->brotli.size(),
                                reinterpret_cast<const std::uint8_t*>(script->brotli.data()), &size,
                                out.data());
        sink = sink + size;
    });
    // The same decode into a buffer allocated anew each time, as any answer's body must be.
    const double fresh = median_ms(kRounds, [&] {
        std::vector<std::uint8_t> body(plain_size);
        size_t size = body.size();
        BrotliDecoderDecompress(script->brotli.size(),
                                reinterpret_cast<const std::uint8_t*>(script->brotli.data()), &size,
                                body.data());
        sink = sink + size;
    });
    // The request URI for the asset, in the form serve_page_request is given here.
    const std::string uri = "plovani://localhost" + std::string(script->key);
    const double served = median_ms(
        kRounds, [&] { sink = sink + plovani::serve_page_request(table, {uri}).body.size(); });
    std::printf("script %.*s: %zu bytes stored, %zu served\n", static_cast<int>(script->key.size()),
                script->key.data(), script->brotli.size(), plain_size);
    std::printf("bare brotli decode: %.3f ms (median of %d)\n", bare, kRounds);
    std::printf("serve_page_request: %.3f ms (median of %d)\n", served, kRounds);
    std::printf("bare decode into a fresh buffer: %.3f ms (median of %d)\n", fresh, kRounds);
    // Both ratios are served time over decode time, e.g. 1.10 ms served against 1.00 ms bare
    // prints 1.100x, just at the goal.
    std::printf("serve / bare decode: %.3fx (goal <= 1.1x); serve / fresh-buffer decode: %.3fx\n",
                served / bare, served / fresh);

    // The log folder is cleared before and after, so the first append creates the month file with
    // its header and later ones only add rows.
    const auto folder = std::filesystem::temp_directory_path() / "plovani-bench-order-log";
    std::filesystem::remove_all(folder);
    const std::string order =
        R"({"id":"3f6c1a2e-9b7d-4e1f-8a55-0c2d4b6e8f10","billNumber":1057,"table":{"number":"T5"},)"
        R"("status":"PENDING","totalAmount":750,"taxAmount":37.5,"finalAmount":787.5,)"
        R"("paymentMethod":"CASH","createdAt":"2026-03-14T12:30:00.000Z","items":[)"
        R"({"menuItem":{"name":"Masala Dosa"},"quantity":2},{"menuItem":{"name":"Filter Coffee"},"quantity":3},)"
        R"({"menuItem":{"name":"Paneer Tikka"},"quantity":1}]})";
    constexpr int kRows = 1000;
    int failures = 0;
    const auto start = Clock::now();
    // The two-argument overload stamps each row with the current clock; a failed append is counted
    // and the loop goes on.
    for (int i = 0; i < kRows; ++i) {
        failures += plovani::save_order_locally(order, folder.string()).ok ? 0 : 1;
    }
    const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::filesystem::remove_all(folder);
    std::printf("order log append, each row flushed to the disk: %.4f ms/row over %d rows, %d "
                "failed (bench/host/order_log_bench.sh sets it beside a flushed write)\n",
                total / kRows, kRows, failures);
    // Exits with 1 when any of the 1,000 appends failed.
    return failures == 0 ? 0 : 1;
}
