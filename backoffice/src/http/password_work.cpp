#include "http/password_work.hpp"

#include "domain/passwords.hpp"
#include "http/api_error.hpp"
#include "util/ids.hpp"

#include <sodium.h>

#include <array>

namespace plovani::http {

// A check keeps a core busy for a fifth of a second: below the request threads, a waking order
// takes the core at once instead of queueing behind it.
PasswordWork::PasswordWork(size_t threads, size_t max_waiting)
    : workers_(threads, max_waiting, kCheckNice) {}

void PasswordWork::run(std::function<void()> job) {
    if (!workers_.run(std::move(job))) {
        throw ApiError{503, "The service is busy signing others in; please try again in a moment",
                       1};
    }
}

std::string PasswordWork::hash(const std::string& password) {
    std::string out;
    run([&] { out = domain::hash_password(password); });
    return out;
}

bool PasswordWork::verify(const std::string& hash, const std::string& password) {
    bool ok = false;
    run([&] { ok = domain::verify_password(hash, password); });
    return ok;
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
    run([&] { domain::verify_password(stand_in_hash(), password); });
}

} // namespace plovani::http
