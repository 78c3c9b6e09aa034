#pragma once
#include <string>

namespace plovani {

// A random (version 4) UUID text.
std::string new_uuid();
// Lower-case hex of bytes.
std::string to_hex(const unsigned char* data, size_t size);

} // namespace plovani
