#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace plovani::domain {

// The login e-mail of a new staff account, exactly as the settings screen previews it:
// prefix (trimmed, lower-cased, cut before its first "@") "." restaurant name (lower-cased,
// only a-z and 0-9) "@" domain. Nothing when the prefix comes out empty.
std::optional<std::string> staff_login_email(std::string_view prefix,
                                             std::string_view restaurant_name,
                                             std::string_view domain);

// The restaurant's part of its staff logins: its name lower-cased, only a-z and 0-9. Every
// restaurant's must be non-empty and its own, or two restaurants would build the same logins.
std::string staff_venue(std::string_view restaurant_name);

// A plain form check: one "@", a non-empty local part, a dotted domain, no blanks.
bool looks_like_email(std::string_view email);

} // namespace plovani::domain
