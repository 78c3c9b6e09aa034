#include "domain/pricing.hpp"

#include "domain/money.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace plovani::domain {

namespace {

constexpr int64_t kWholeRate = 100'000'000; // 100 % in millionths

// paise × rate %, to the whole paisa, an exact half going up. Paise stay below 2^53 and the
// rate at most 10^8, so the paise are split at 10^8 to keep every product in 64 bits.
int64_t share_of(int64_t paise, int64_t millionths) {
    const int64_t high = paise / kWholeRate;
    const int64_t low = paise % kWholeRate;
    return high * millionths + (low * millionths * 2 + kWholeRate) / (kWholeRate * 2);
}

} // namespace

double gst_rate_of(std::optional<double> gst_percentage) {
    if (!gst_percentage || *gst_percentage == 0)
        return 5;
    return *gst_percentage;
}

int64_t rate_millionths(double rate) {
    if (!(rate > 0) || !std::isfinite(rate))
        return 0;
    if (rate >= 100)
        return kWholeRate;
    // The shortest text that reads back as this double, as the web application's String(rate).
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rate);
    std::string_view text(buf, end - buf);
    int exponent = 0;
    if (const auto e = text.find('e'); e != std::string_view::npos) {
        exponent = std::stoi(std::string(text.substr(e + 1)));
        text = text.substr(0, e);
    }
    std::string digits;
    int fraction = 0;
    bool after_point = false;
    for (const char c : text) {
        if (c == '.') {
            after_point = true;
            continue;
        }
        digits += c;
        fraction += after_point ? 1 : 0;
    }
    // rate = digits × 10^-shift; digits hold at most 17 figures.
    const int shift = fraction - exponent - 6;
    const uint64_t value = std::stoull(digits);
    // A figure beyond the 18th decimal below the sixth is always less than half a millionth.
    if (shift > 18)
        return 0;
    uint64_t unit = 1;
    for (int i = 0; i < std::abs(shift); ++i)
        unit *= 10;
    if (shift <= 0)
        return static_cast<int64_t>(value * unit);
    return static_cast<int64_t>((value * 2 + unit) / (unit * 2));
}

OrderTotals compute_order_totals(const std::vector<PricedLine>& lines, double coupon_percent,
                                 std::optional<double> gst_percentage) {
    int64_t subtotal = 0;
    for (const auto& line : lines)
        subtotal += paise_of(line.price) * line.quantity;
    const int64_t discount = share_of(subtotal, rate_millionths(coupon_percent));
    const int64_t taxable = subtotal - discount;
    OrderTotals t;
    t.gst_rate = gst_rate_of(gst_percentage);
    const int64_t tax = share_of(taxable, rate_millionths(t.gst_rate));
    const auto rupees = [](int64_t paise) { return static_cast<double>(paise) / 100; };
    t.subtotal = rupees(subtotal);
    t.discount = rupees(discount);
    t.taxable = rupees(taxable);
    t.tax = rupees(tax);
    t.total = rupees(taxable + tax);
    return t;
}

double coupon_percent_from_amounts(double subtotal_rupees, double discount_rupees) {
    const int64_t subtotal = paise_of(subtotal_rupees);
    const int64_t discount = paise_of(discount_rupees);
    if (subtotal <= 0 || discount <= 0)
        return 0;
    const double ratio = static_cast<double>(discount) * 100 / static_cast<double>(subtotal);
    const auto within = [](double percent) { return std::clamp(percent, 1.0, 100.0); };
    double scale = 1;
    for (int places = 0; places <= 6; ++places, scale *= 10) {
        const double percent = within(std::round(ratio * scale) / scale);
        if (share_of(subtotal, rate_millionths(percent)) == discount)
            return percent;
    }
    return within(std::round(ratio * 1e6) / 1e6);
}

} // namespace plovani::domain
