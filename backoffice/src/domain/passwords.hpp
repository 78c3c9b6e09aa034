#pragma once
#include <optional>
#include <string>

namespace plovani::domain {

inline constexpr size_t kMinPasswordLength = 6;

// argon2id in libsodium's self-describing text form.
std::string hash_password(const std::string& password);
bool verify_password(const std::string& hash, const std::string& password);

struct IssuedToken {
    std::string token; // given to the client once, never stored
    std::string hash;  // what the database keeps (raw bytes)
};
IssuedToken issue_token();
std::string hash_token(const std::string& token);

} // namespace plovani::domain
