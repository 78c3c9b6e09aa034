#pragma once
// Amounts as a bill shows them: whole paise, rounded from the exact stored value with an exact
// tie going up, the way the web application prints two decimals.
#include <cstdint>
#include <string>

namespace plovani::domain {

// Amounts are never negative; a tiny negative left over from a subtraction reads as 0.
int64_t paise_of(double amount);

// "262.50" for 26250.
std::string rupees_text(int64_t paise);

} // namespace plovani::domain
