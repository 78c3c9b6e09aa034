#pragma once

#include <cstdint>
#include <span>

namespace plovani {

// Fills `out` from the system's random source; throws std::system_error when it cannot.
// Supplied by the platform layer.
void fill_with_system_random(std::span<std::uint8_t> out);

} // namespace plovani
