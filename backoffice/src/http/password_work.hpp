#pragma once
// Every argon2id hash and check of the serving process runs here, on a few threads of its own.
// Each one takes 64 MiB for some tens of milliseconds, so their number bounds the memory that
// sign-ins can take whatever the number of callers; callers never hold the write lock meanwhile.
// The threads run at a lower priority than the request threads.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plovani::http {

// The nice value of the checking threads, above the request threads' 0.
inline constexpr int kCheckNice = 10;

class PasswordWork {
  public:
    // More than max_waiting callers waiting at once are refused with a 503.
    PasswordWork(size_t threads, size_t max_waiting);
    PasswordWork(const PasswordWork&) = delete;
    PasswordWork& operator=(const PasswordWork&) = delete;
    ~PasswordWork();

    std::string hash(const std::string& password);
    bool verify(const std::string& hash, const std::string& password);
    // The same work as a check of an existing account, for an e-mail that has none, so the
    // answer's timing does not tell which e-mails exist.
    void verify_unknown(const std::string& password);

  private:
    void run(std::function<void()> job);
    void serve();
    const std::string& stand_in_hash();

    struct Queued {
        std::function<void()> job;
        std::exception_ptr* error;
        bool* done;
    };
    const size_t max_waiting_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<Queued> queue_;
    bool stopping_ = false;
    std::once_flag stand_in_once_;
    std::string stand_in_;
    std::vector<std::thread> threads_;
};

} // namespace plovani::http
