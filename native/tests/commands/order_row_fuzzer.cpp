// Feeds arbitrary JSON to the row builder and checks that every row still reads back as ten
// CSV fields with amounts in two decimals within half a cent of the order's.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commands/order_log.hpp"

namespace {

// Splits one row the way a CSV reader would; nullopt when the row is not well-formed.
std::optional<std::vector<std::string>> split_row(const std::string& row) {
    // Walks the row once. A field opening with a quote runs to the next lone quote, reading a
    // doubled quote as one; any other field runs to the next comma.
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (true) {
        std::string field;
        if (i < row.size() && row[i] == '"') {
            ++i;
            while (true) {
                if (i >= row.size()) {
                    return std::nullopt;
                }
                if (row[i] == '"') {
                    if (i + 1 < row.size() && row[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.push_back(row[i++]);
            }
        } else {
            while (i < row.size() && row[i] != ',') {
                // An unquoted field holding a quote or a line break means escaping failed.
                if (row[i] == '"' || row[i] == '\n') {
                    return std::nullopt;
                }
                field.push_back(row[i++]);
            }
        }
        fields.push_back(field);
        // Ending right after a field completes the row, so an empty row reads as one empty field
        // and a trailing comma adds an empty last field.
        if (i == row.size()) {
            return fields;
        }
        if (row[i] != ',') {
            return std::nullopt;
        }
        ++i;
    }
}

// Checks the characters only, not their order, which rules out exponents, spaces and a leading
// apostrophe.
bool is_plain_decimal(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if ((c < '0' || c > '9') && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// The fuzzer reports std::abort as a crash, and unlike assert it stays active in builds that
// define NDEBUG.
void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto escaped = split_row(plovani::escape_csv_field(text));
    // These are the leading characters escape_csv_field defuses. The field must read back as the
    // input, with an apostrophe in front when the input starts with one of them.
    const bool formula_like =
        !text.empty() && std::string("=+-@\t\r").find(text.front()) != std::string::npos;
    check(escaped && escaped->size() == 1 &&
          escaped->front() == (formula_like ? "'" + text : text));

    // With exceptions off, invalid JSON gives a discarded value and the input is skipped.
    const auto order = nlohmann::json::parse(text, nullptr, false);
    if (order.is_discarded()) {
        return 0;
    }
    const std::string row = plovani::build_order_row(order);
    const auto fields = split_row(row);
    check(fields && fields->size() == 10);
    // An unquoted first field is the bill number written as an integer.
    if (row.front() != '"') {
        check(is_plain_decimal(fields->at(0)));
    }
    const char* amount_keys[] = {"totalAmount", "taxAmount", "finalAmount"};
    for (int column = 4; column <= 6; ++column) {
        const std::string& amount = fields->at(static_cast<std::size_t>(column));
        check(is_plain_decimal(amount));
        const std::size_t point = amount.find('.');
        check(point != std::string::npos && amount.size() - point == 3);
        const char* key = amount_keys[column - 4];
        if (order.is_object() && order.contains(key) && order[key].is_number()) {
            const double value = order[key].get<double>();
            const double written = std::strtod(amount.c_str(), nullptr);
            // Half a cent allows for rounding; the relative term covers amounts so large, such as
            // 1e21, that a double holds no cents.
            check(std::fabs(written - value) <= 0.005 + std::fabs(value) * 1e-15);
        }
    }
    return 0;
}
