#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace plovani::domain {

// The prefix's part of a staff login: trimmed of ASCII blanks, cut before its first "@",
// ASCII letters lower-cased.
std::string staff_login_local(std::string_view prefix);

// Whether that part gives a login the sign-in form's e-mail check accepts: not empty, and
// only ASCII letters, digits, ".", "_" and "-".
bool staff_login_local_ok(std::string_view local);

// The login e-mail of a new staff account, exactly as the settings screen previews it:
// the prefix's part "." restaurant name (lower-cased, only a-z and 0-9) "@" domain. Nothing
// when the prefix's part is not a usable one.
std::optional<std::string> staff_login_email(std::string_view prefix,
                                             std::string_view restaurant_name,
                                             std::string_view domain);

// The restaurant's part of its staff logins: its name lower-cased, only a-z and 0-9. Every
// restaurant's must be non-empty and its own, or two restaurants would build the same logins.
std::string staff_venue(std::string_view restaurant_name);

// The restaurant's part of a login in the staff domain (what follows the last "." before the
// "@"); nothing for an e-mail outside that domain.
std::optional<std::string> staff_login_venue(std::string_view email, std::string_view domain);

// Whether an e-mail lies in the staff-login domain, where only staff logins may live.
bool in_staff_domain(std::string_view email, std::string_view domain);

// A plain form check: one "@", a non-empty local part, a dotted domain, no blanks.
bool looks_like_email(std::string_view email);

} // namespace plovani::domain
