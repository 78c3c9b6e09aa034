#include "domain/money.hpp"

#include <cstdio>
#include <string>

namespace plovani::domain {

int64_t paise_of(double amount) {
    if (!(amount > 0))
        return 0;
    // The exact decimal expansion of the double (1,100 places hold every digit a double has, and
    // glibc prints them exactly), so the third decimal alone decides: from 5 up, an exact tie
    // included, it rounds up.
    std::string exact(1500, '\0');
    const int n = std::snprintf(exact.data(), exact.size(), "%.1100f", amount);
    exact.resize(n);
    const size_t point = exact.find('.');
    const int64_t whole = std::stoll(exact.substr(0, point));
    const int64_t cents = (exact[point + 1] - '0') * 10 + (exact[point + 2] - '0');
    return whole * 100 + cents + (exact[point + 3] >= '5' ? 1 : 0);
}

std::string rupees_text(int64_t paise) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(paise / 100),
                  static_cast<long long>(paise % 100));
    return buf;
}

} // namespace plovani::domain
