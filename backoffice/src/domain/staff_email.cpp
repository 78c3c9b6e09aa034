/*
 * Builds and reads staff login e-mails of the form local part, ".", venue, "@", domain, and gives
 * a plain shape check for any e-mail. staff_login_email chains staff_login_local,
 * staff_login_local_ok and staff_venue. staff_login_venue reads that form back, taking what
 * follows the last "." of the local part once in_staff_domain accepts the host. All case folding
 * and blank tests use the ASCII-only helpers, so no locale state is involved.
 */
#include "domain/staff_email.hpp"

namespace plovani::domain {

namespace {
// ASCII only and independent of the locale: the web app's preview applies the same rule to
// the same text, so other letters pass through unchanged on both sides.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

std::string staff_login_local(std::string_view prefix) {
    // Trimming comes before the cut at "@", so "  Ana@x " gives "ana".
    size_t b = 0, e = prefix.size();
    while (b < e && is_blank(prefix[b]))
        ++b;
    while (e > b && is_blank(prefix[e - 1]))
        --e;
    std::string local;
    for (char c : prefix.substr(b, e - b)) {
        if (c == '@')
            break;
        local.push_back(lower(c));
    }
    return local;
}

bool staff_login_local_ok(std::string_view local) {
    if (local.empty())
        return false;
    for (char c : local) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<std::string> staff_login_email(std::string_view prefix,
                                             std::string_view restaurant_name,
                                             std::string_view domain) {
    const std::string local = staff_login_local(prefix);
    if (!staff_login_local_ok(local))
        return std::nullopt;
    // The venue is not checked here: for example, prefix " Ana " and restaurant "Café 21" give
    // "ana.caf21@" plus the domain, since the bytes of "é" and the space are dropped.
    return local + "." + staff_venue(restaurant_name) + "@" + std::string(domain);
}

std::string staff_venue(std::string_view restaurant_name) {
    std::string venue;
    for (char c : restaurant_name) {
        const char l = lower(c);
        if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9'))
            venue.push_back(l);
    }
    return venue;
}

bool in_staff_domain(std::string_view email, std::string_view domain) {
    // The last "@" picks the host, and lengths are compared first so the loop may index both
    // views; the case is folded on ASCII letters only.
    const size_t at = email.rfind('@');
    if (at == std::string_view::npos)
        return false;
    const std::string_view host = email.substr(at + 1);
    if (host.size() != domain.size())
        return false;
    for (size_t i = 0; i < host.size(); ++i) {
        if (lower(host[i]) != lower(domain[i]))
            return false;
    }
    return true;
}

std::optional<std::string> staff_login_venue(std::string_view email, std::string_view domain) {
    if (!in_staff_domain(email, domain))
        return std::nullopt;
    // The earlier check guarantees an "@" here, and the venue is only lower-cased, not filtered,
    // so "ana.Bar@" plus the domain gives "bar".
    const std::string_view local = email.substr(0, email.rfind('@'));
    const size_t dot = local.rfind('.');
    // Every staff login has its "."; an address without one cannot meet a staff login.
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string out;
    for (char c : local.substr(dot + 1))
        out.push_back(lower(c));
    return out;
}

bool looks_like_email(std::string_view email) {
    const size_t at = email.find('@');
    if (at == std::string_view::npos || at == 0 ||
        email.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    for (char c : email) {
        // Bytes from 0x80 upward pass, because the cast makes them large.
        if (is_blank(c) || static_cast<unsigned char>(c) < 0x21)
            return false;
    }
    const std::string_view host = email.substr(at + 1);
    const size_t dot = host.find('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < host.size() && host.back() != '.';
}

} // namespace plovani::domain
