#include "domain/category_key.hpp"

#include <locale.h>
#include <wctype.h>

namespace plovani::domain {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The service keeps the C locale for everything else; only this lookup needs Unicode's cases.
locale_t unicode_ctype() {
    // Created once. If the locale is unavailable the handle is 0, and lower then leaves every
    // non-ASCII character as it is.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

char32_t lower(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    const locale_t locale = unicode_ctype();
    return locale ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale)) : c;
}

// Encodes a code point in one to four bytes, chosen by the range it falls in.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

// Builds a comparison key for a category name. It trims ASCII whitespace from both ends, then
// lowercases each UTF-8 character, ASCII by hand and others through the Unicode locale, and
// re-encodes the result. Bytes that do not begin a complete sequence are copied unchanged.
std::string category_key(std::string_view name) {
    size_t b = 0, e = name.size();
    while (b < e && is_blank(name[b]))
        ++b;
    while (e > b && is_blank(name[e - 1]))
        --e;
    std::string out;
    out.reserve(e - b);
    // The body reader has checked the encoding; a stray byte is kept as it is.
    for (size_t i = b; i < e;) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
        // is 4. A continuation byte, 10xxxxxx, gives 0.
        const size_t length = lead < 0x80    ? 1
                              : lead >= 0xF0 ? 4
                              : lead >= 0xE0 ? 3
                              : lead >= 0xC0 ? 2
                                             : 0;
        // A lone continuation byte, or a sequence cut off by the trimmed end, is copied one byte
        // at a time.
        if (length == 0 || i + length > e) {
            out.push_back(name[i++]);
            continue;
        }
        // The mask keeps the lead byte's payload bits. For example, É (C3 89) gives 0xC3 & 0x1F =
        // 0x03, and then (0x03 << 6) | 0x09 = 0xC9. That lowers to 0xE9, which is re-encoded as C3
        // A9.
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
        append_utf8(out, lower(c));
        i += length;
    }
    return out;
}

} // namespace plovani::domain
