#include "http/password_work.hpp"

#include "domain/passwords.hpp"
#include "util/ids.hpp"

#include <sodium.h>

#include <array>

namespace plovani::http {

// A check keeps a core busy for a fifth of a second: below the request threads, a waking order
// takes the core at once instead of queueing behind it.
PasswordWork::PasswordWork(size_t threads, size_t max_waiting)
    : work_(threads, max_waiting,
            "The service is busy signing others in; please try again in a moment",
            kBelowRequestsNice) {}

std::string PasswordWork::hash(const std::string& password) {
    return work_.run([&] { return domain::hash_password(password); });
}

bool PasswordWork::verify(const std::string& hash, const std::string& password) {
    return work_.run([&] { return domain::verify_password(hash, password); });
}

const std::string& PasswordWork::stand_in_hash() {
    std::call_once(stand_in_once_, [this] {
        std::array<unsigned char, 16> raw{};
        randombytes_buf(raw.data(), raw.size());
        stand_in_ = domain::hash_password(to_hex(raw.data(), raw.size()));
    });
    return stand_in_;
}

void PasswordWork::verify_unknown(const std::string& password) {
    work_.run([&] { return domain::verify_password(stand_in_hash(), password); });
}

} // namespace plovani::http
