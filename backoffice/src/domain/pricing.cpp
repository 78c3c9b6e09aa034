#include "domain/pricing.hpp"

namespace plovani::domain {

double gst_rate_of(std::optional<double> gst_percentage) {
    if (!gst_percentage || *gst_percentage == 0)
        return 5;
    return *gst_percentage;
}

OrderTotals compute_order_totals(const std::vector<PricedLine>& lines, double coupon_percent,
                                 std::optional<double> gst_percentage) {
    OrderTotals t;
    for (const auto& line : lines)
        t.subtotal += line.price * static_cast<double>(line.quantity);
    t.discount = coupon_percent / 100 * t.subtotal;
    t.taxable = t.subtotal - t.discount;
    t.gst_rate = gst_rate_of(gst_percentage);
    t.tax = t.gst_rate / 100 * t.taxable;
    t.total = t.taxable + t.tax;
    return t;
}

} // namespace plovani::domain
