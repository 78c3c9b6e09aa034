#pragma once
#include <string>
#include <string_view>

namespace plovani::domain {

// What two category names must share to be one category: the name without the ASCII blanks
// at its ends, each letter in its simple Unicode lower case ("CAFÉ" and "Café" are one). The
// web app's offline import keys its categories by the same rule.
std::string category_key(std::string_view name);

} // namespace plovani::domain
