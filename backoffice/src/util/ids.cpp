/*
 * Makes UUID texts and lower-case hex from libsodium's random bytes. new_uuid fills all sixteen
 * bytes at random, while new_ordered_uuid puts the current milliseconds, high byte first, in bytes
 * 0 to 5 and random bytes after them. Both pass through uuid_text, which sets the version and
 * variant bits and formats the result as 8-4-4-4-12 hex groups.
 */
#include "util/ids.hpp"

#include <sodium.h>

#include <array>
#include <chrono>
#include <cstdint>

namespace plovani {

std::string to_hex(const unsigned char* data, size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // The high nibble comes first, so the byte 0x3a becomes "3a".
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0xf]);
    }
    return out;
}

namespace {
std::string uuid_text(std::array<unsigned char, 16> b, unsigned version) {
    // The high nibble of byte 6 becomes the version (4 or 7), and the top two bits of byte 8
    // become 10, the standard variant.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | (version << 4));
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    const std::string hex = to_hex(b.data(), b.size());
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}
} // namespace

std::string new_uuid() {
    std::array<unsigned char, 16> b{};
    randombytes_buf(b.data(), b.size());
    return uuid_text(b, 4);
}

std::string new_ordered_uuid() {
    std::array<unsigned char, 16> b{};
    randombytes_buf(b.data() + 6, b.size() - 6);
    const auto ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    // The bytes go high first, so byte 0 takes bits 40 to 47 and text order matches time order.
    for (int i = 0; i < 6; ++i)
        b[i] = static_cast<unsigned char>(ms >> (8 * (5 - i)));
    return uuid_text(b, 7);
}

} // namespace plovani
