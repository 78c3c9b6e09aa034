#include "http/password_work.hpp"

#include "domain/passwords.hpp"
#include "http/api_error.hpp"
#include "util/ids.hpp"

#include <sodium.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>

namespace plovani::http {

PasswordWork::PasswordWork(size_t threads, size_t max_waiting) : max_waiting_(max_waiting) {
    for (size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { serve(); });
}

PasswordWork::~PasswordWork() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void PasswordWork::run(std::function<void()> job) {
    std::exception_ptr error;
    bool done = false;
    std::unique_lock lock(mutex_);
    if (queue_.size() >= max_waiting_) {
        throw ApiError{503, "The service is busy signing others in; please try again in a moment",
                       1};
    }
    queue_.push_back({std::move(job), &error, &done});
    wake_.notify_one();
    finished_.wait(lock, [&] { return done; });
    if (error)
        std::rethrow_exception(error);
}

void PasswordWork::serve() {
    // A check keeps a core busy for a fifth of a second: below the request threads, a waking order
    // takes the core at once instead of queueing behind it. A failure leaves the default priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kCheckNice);
    for (;;) {
        Queued next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        std::exception_ptr error;
        try {
            next.job();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            *next.error = error;
            *next.done = true;
        }
        finished_.notify_all();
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
