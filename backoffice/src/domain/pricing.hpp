#pragma once
// The same pricing rule as the web application's cart: nothing is rounded here, rounding
// happens only when an amount is shown.
#include <optional>
#include <vector>

namespace plovani::domain {

struct PricedLine {
    double price;
    long long quantity;
};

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

OrderTotals compute_order_totals(const std::vector<PricedLine>& lines, double coupon_percent,
                                 std::optional<double> gst_percentage);

} // namespace plovani::domain
