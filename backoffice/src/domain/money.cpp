#include "domain/money.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace plovani::domain {

int64_t paise_of(double amount) {
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    if (!(amount > 0))
        return 0;
    // Far beyond any amount the service holds (and infinity): more paise than a count holds.
    if (!(amount < 0x1p62))
        return kMost;
    // The double is exactly m * 2^e with m whole, so amount * 100 is exactly m * 100 * 2^e and
    // rounding it half up is exact integer work: from half a paisa up, an exact tie included.
    int exponent = 0;
    const double fraction = std::frexp(amount, &exponent);                          // in [0.5, 1)
    const auto hundredfold = static_cast<uint64_t>(std::ldexp(fraction, 53)) * 100; // < 2^60
    const int e = exponent - 53;
    if (e >= 0) {
        if (hundredfold > static_cast<uint64_t>(kMost) >> e)
            return kMost;
        return static_cast<int64_t>(hundredfold << e);
    }
    const int k = -e;
    if (k > 60)
        return 0; // below half a paisa
    return static_cast<int64_t>((hundredfold + (uint64_t{1} << (k - 1))) >> k);
}

std::string rupees_text(int64_t paise) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(paise / 100),
                  static_cast<long long>(paise % 100));
    return buf;
}

} // namespace plovani::domain
