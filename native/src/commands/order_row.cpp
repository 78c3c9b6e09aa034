#include <charconv>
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

std::optional<double> as_number(const json* value) {
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

// Shortest round-trip digits, laid out positionally: 1e21 gives 1 and 21 zeros, never an
// exponent, and never the long exact expansion of the binary value.
std::string format_amount(double amount) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));

    const std::size_t e_pos = text.find('e');
    std::string_view mantissa = text.substr(0, e_pos);
    const int exponent = std::atoi(std::string(text.substr(e_pos + 1)).c_str());

    std::string out;
    if (!mantissa.empty() && mantissa.front() == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    const int point = exponent + 1; // digits before the decimal point
    const int count = static_cast<int>(digits.size());
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(point - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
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
            const std::int64_t quantity = as_integer(member(item, "quantity")).value_or(1);
            text += item_name(item) + " (x" + std::to_string(quantity) + ")";
        }
    }
    return escape_csv_field(text);
}

} // namespace

std::string build_order_row(const json& order) {
    std::string row = bill_number_column(order);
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
