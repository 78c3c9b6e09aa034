#pragma once
#include <string>

namespace plovani {

// A random (version 4) UUID text.
std::string new_uuid();
// A time-ordered (version 7) UUID text: the milliseconds since the epoch, then random bits. The
// ids made together sort together, so the rows keyed by them sit side by side in an index: a
// large order's lines are written and removed as a few pages, not one page each.
std::string new_ordered_uuid();
// Lower-case hex of bytes.
std::string to_hex(const unsigned char* data, size_t size);

} // namespace plovani
