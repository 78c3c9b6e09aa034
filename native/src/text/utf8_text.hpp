#pragma once

#include <string>
#include <string_view>

namespace plovani {

// Valid UTF-8 stays as it is; each ill-formed sequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

} // namespace plovani
