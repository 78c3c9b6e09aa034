/*
 * Turns arbitrary bytes into valid UTF-8 in one pass: ASCII is copied, classify gives every other
 * lead byte its sequence length and the allowed range of its second byte, and each well-formed
 * sequence is copied whole.
 */
#include "text/utf8_text.hpp"

namespace plovani {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
    int length;               // 0 when the byte cannot start a sequence
    unsigned char second_low; // the second byte's range narrows for overlongs and surrogates
    unsigned char second_high;
};

// Continuation bytes, C0, C1 and F5 to FF start nothing; E0 demanding A0 to BF as its second byte
// rejects the overlong E0 80 80.
LeadByte classify(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (lead == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (lead == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (lead == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (lead == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {0, 0, 0};
}

} // namespace

// One U+FFFD per maximal ill-formed subpart, the way browsers and most decoders count them.
std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        const LeadByte kind = classify(lead);
        std::size_t end = i + 1;
        bool valid = kind.length != 0;
        for (int k = 1; valid && k < kind.length; ++k, ++end) {
            const unsigned char low = k == 1 ? kind.second_low : 0x80;
            const unsigned char high = k == 1 ? kind.second_high : 0xBF;
            if (end >= bytes.size() || static_cast<unsigned char>(bytes[end]) < low ||
                static_cast<unsigned char>(bytes[end]) > high) {
                valid = false;
                break;
            }
        }
        if (valid) {
            out.append(bytes.substr(i, end - i));
        } else {
            out += kReplacement;
        }
        // end stops at the byte that failed, which is not consumed: E2 82 41 gives one U+FFFD and
        // resumes at 41, while ED A0 80 gives three, since A0 and 80 then fail as leads.
        i = end;
    }
    return out;
}

} // namespace plovani
