#pragma once
// The amount rule, the same as the web application's (web/lib/pricing.ts): the subtotal is the
// sum of each line's unit price in whole paise (paise_of) times its quantity; the discount and
// the tax are each taken to the whole paisa, an exact half going up, computed exactly from the
// rates' decimal form; the total is taxable + tax. Both sides pass
// tests/data/order_amounts.json.
#include <cstdint>
#include <optional>
#include <vector>

namespace plovani::domain {

struct PricedLine {
    double price;
    long long quantity;
};

// Amounts in rupees, each a whole number of paise over 100.
struct OrderTotals {
    double subtotal = 0;
    double discount = 0;
    double taxable = 0;
    double gst_rate = 0;
    double tax = 0;
    double total = 0;
};

// The restaurant's rate, 5 when it has none or it is zero.
double gst_rate_of(std::optional<double> gst_percentage);

// A rate in percent as whole millionths of a percent: its shortest decimal form rounded half up
// at the sixth decimal, held to 0-100.
int64_t rate_millionths(double rate);

OrderTotals compute_order_totals(const std::vector<PricedLine>& lines, double coupon_percent,
                                 std::optional<double> gst_percentage);

// The coupon percentage of an order that does not carry it, read back from its amounts: the
// fewest decimals (a whole percentage first) that give its discount again on its subtotal; 0
// without a discount; held to 1-100.
double coupon_percent_from_amounts(double subtotal, double discount);

} // namespace plovani::domain
