/*
 * Turns one order, a parsed JSON value, into the ten comma-separated columns named by
 * kOrderLogHeader. Each column helper reads its value through member and keeps it only when it has
 * the expected JSON kind, via as_text, as_integer or as_number. A helper tries a camelCase key
 * before its snake_case twin and then falls back to a fixed default, so a missing, mistyped or
 * non-object order still yields a complete row. Text columns pass through escape_csv_field, while
 * an integer bill number and the amounts are written bare.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include "commands/order_log.hpp"

namespace plovani {
namespace {

using nlohmann::json;

// A source matches only when the key exists on an object and holds the kind asked for.
const json* member(const json& value, const char* key) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

// Only JSON strings count: a number under a text key yields nothing, never its digits.
std::optional<std::string> as_text(const json* value) {
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get_ref<const std::string&>();
}

// Written without fraction or exponent and inside the signed 64-bit range; the reader keeps
// every such literal as an integer and turns the rest into doubles.
std::optional<std::int64_t> as_integer(const json* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    // An unsigned literal above the signed 64-bit maximum yields nothing rather than wrapping into
    // a negative value.
    if (value->is_number_unsigned()) {
        const auto unsigned_value = value->get<std::uint64_t>();
        if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsigned_value);
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    return std::nullopt;
}

// Any JSON number, integer or not, is widened to double.
std::optional<double> as_number(const json* value) {
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

// Two decimals as the bill shows them: from the exact binary value, an exact tie (x.xx5 held
// exactly, as 0.125 is) going away from zero, never an exponent, and no "-0.00".
std::string format_amount(double amount) {
    const double magnitude = std::fabs(amount);
    char buffer[400];
    std::to_chars_result result;
    const double cents = magnitude * 100;
    const double eighths = magnitude * 8; // exact: a tie is a whole number of eighths
    // Example: 0.125 gives cents 12.5 and eighths 1, so the branch writes 13 / 100 as "0.13".
    // 2.675 is held as slightly less than itself, so eighths is 21.4 and to_chars prints "2.67".
    // The bound keeps floor(cents) + 1 an exact whole number.
    if (cents < 9e15 && eighths == std::floor(eighths) && cents - std::floor(cents) == 0.5) {
        // The product is exact for a whole number of eighths; to_chars would settle it to even.
        result = std::to_chars(buffer, buffer + sizeof buffer, (std::floor(cents) + 1) / 100,
                               std::chars_format::fixed, 2);
    } else {
        result =
            std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 2);
    }
    std::string digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // The sign is added only when a nonzero value survives rounding, so -0.004 prints "0.00".
    if (amount < 0 && digits != "0.00") {
        digits.insert(digits.begin(), '-');
    }
    return digits;
}

std::string amount_column(const json& order, const char* key, const char* fallback_key) {
    auto amount = as_number(member(order, key));
    if (!amount) {
        amount = as_number(member(order, fallback_key));
    }
    return format_amount(amount.value_or(0.0));
}

std::string text_column(const json& order, const char* key, const char* fallback_key,
                        std::string_view default_text) {
    auto text = as_text(member(order, key));
    if (!text && fallback_key != nullptr) {
        text = as_text(member(order, fallback_key));
    }
    return escape_csv_field(text ? *text : default_text);
}

std::string bill_number_column(const json& order) {
    // Integer forms win over text. A fractional or out-of-range number under either key, or text
    // under bill_number, ends at "0".
    auto number = as_integer(member(order, "billNumber"));
    if (!number) {
        number = as_integer(member(order, "bill_number"));
    }
    if (number) {
        return std::to_string(*number);
    }
    if (const auto text = as_text(member(order, "billNumber"))) {
        return escape_csv_field(*text);
    }
    return "0";
}

std::string table_column(const json& order) {
    const json* table_number = nullptr;
    if (const json* table = member(order, "table")) {
        table_number = member(*table, "number");
    }
    const json* table_name = member(order, "tableName");
    // Priority is text in table.number, then text in tableNumber, then an integer in table.number,
    // then tableName as text or integer, else "N/A". An integer in tableNumber is never used.
    if (auto text = as_text(table_number)) {
        return escape_csv_field(*text);
    }
    if (auto text = as_text(member(order, "tableNumber"))) {
        return escape_csv_field(*text);
    }
    if (auto number = as_integer(table_number)) {
        return escape_csv_field(std::to_string(*number));
    }
    if (auto text = as_text(table_name)) {
        return escape_csv_field(*text);
    }
    if (auto number = as_integer(table_name)) {
        return escape_csv_field(std::to_string(*number));
    }
    return escape_csv_field("N/A");
}

std::string item_name(const json& item) {
    if (const json* menu_item = member(item, "menuItem")) {
        if (auto name = as_text(member(*menu_item, "name"))) {
            return *name;
        }
    }
    if (auto name = as_text(member(item, "menuItemName"))) {
        return *name;
    }
    if (auto name = as_text(member(item, "name"))) {
        return *name;
    }
    if (const json* menu_item = member(item, "menu_item")) {
        if (auto name = as_text(member(*menu_item, "name"))) {
            return *name;
        }
    }
    return "Unknown";
}

// A missing or non-array items value leaves an empty quoted column. Each element becomes "<name>
// (x<quantity>)" joined by "; ", so two entries give e.g. "Tea (x2); Cake (x1)".
std::string items_column(const json& order) {
    const json* items = member(order, "items");
    std::string text;
    if (items != nullptr && items->is_array()) {
        bool first = true;
        for (const json& item : *items) {
            if (!first) {
                text += "; ";
            }
            first = false;
            // A quantity that is absent or not a whole number, 2.5 for instance, counts as 1.
            const std::int64_t quantity = as_integer(member(item, "quantity")).value_or(1);
            text += item_name(item) + " (x" + std::to_string(quantity) + ")";
        }
    }
    return escape_csv_field(text);
}

} // namespace

std::string build_order_row(const json& order) {
    std::string row = bill_number_column(order);
    // After the bill number, the columns follow the header's order: ID, Date/Time, Table, Subtotal
    // from totalAmount, Tax, Final Amount, Payment Method, Status, Items.
    for (const std::string& column : {
             text_column(order, "id", nullptr, ""),
             text_column(order, "createdAt", "created_at", ""),
             table_column(order),
             amount_column(order, "totalAmount", "total_amount"),
             amount_column(order, "taxAmount", "tax_amount"),
             amount_column(order, "finalAmount", "final_amount"),
             text_column(order, "paymentMethod", "payment_method", "CASH"),
             text_column(order, "status", nullptr, "PENDING"),
             items_column(order),
         }) {
        row.push_back(',');
        row += column;
    }
    return row;
}

} // namespace plovani
