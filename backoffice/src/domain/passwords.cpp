/*
 * Hashes passwords with libsodium's crypto_pwhash_str at its interactive limits and checks them
 * with crypto_pwhash_str_verify. It also issues 32 random bytes as a to_hex text token whose
 * generic-hash digest is what gets kept.
 */
#include "domain/passwords.hpp"

#include "util/ids.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace plovani::domain {

std::string hash_password(const std::string& password) {
    std::array<char, crypto_pwhash_STRBYTES> out{};
    // Any nonzero result from libsodium is reported as running out of memory.
    if (crypto_pwhash_str(out.data(), password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    // The string stops at the terminating NUL that libsodium writes.
    return out.data();
}

bool verify_password(const std::string& hash, const std::string& password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string hash_token(const std::string& token) {
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr,
                       0);
    // The digest is raw bytes that may contain zeros, so the length is passed explicitly.
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

IssuedToken issue_token() {
    std::array<unsigned char, 32> raw{};
    randombytes_buf(raw.data(), raw.size());
    IssuedToken t;
    t.token = to_hex(raw.data(), raw.size());
    // The hash is taken over the text form, so hash_token on the token a client sends back gives
    // the same bytes.
    t.hash = hash_token(t.token);
    return t;
}

} // namespace plovani::domain
