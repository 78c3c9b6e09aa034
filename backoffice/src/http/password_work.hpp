#pragma once
// Every argon2id hash and check of the serving process runs here, on a few threads of its own.
// Each one takes 64 MiB for some tens of milliseconds, so their number bounds the memory that
// sign-ins can take whatever the number of callers; callers never hold the write lock meanwhile.
// The threads run at a lower priority than the request threads.
#include "http/side_work.hpp"

#include <cstddef>
#include <mutex>
#include <string>

namespace plovani::http {

class PasswordWork {
  public:
    // More than max_waiting callers waiting at once are refused with a 503.
    PasswordWork(size_t threads, size_t max_waiting);

    std::string hash(const std::string& password);
    bool verify(const std::string& hash, const std::string& password);
    // The same work as a check of an existing account, for an e-mail that has none, so the
    // answer's timing does not tell which e-mails exist.
    void verify_unknown(const std::string& password);

  private:
    const std::string& stand_in_hash();

    std::once_flag stand_in_once_;
    std::string stand_in_;
    // Last, so the threads are joined before the stand-in they may be reading goes away.
    SideWork work_;
};

} // namespace plovani::http
