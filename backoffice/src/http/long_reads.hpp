#pragma once
// The long reads (the order lists that exports page through) run on a few threads of their own:
// however many exports run at once, they hold at most that many pages in memory and take at
// most that many cores from the order taking. A caller waits for its turn on its own thread.
#include "util/worker_queue.hpp"

#include <cstddef>
#include <functional>
#include <optional>

namespace plovani::http {

class LongReads {
  public:
    // More than max_waiting callers waiting at once are refused with a 503.
    LongReads(size_t threads, size_t max_waiting) : workers_(threads, max_waiting) {}

    // Runs read on one of the threads and answers what it answers (or throws what it throws).
    template <class Read> auto run(Read read) -> decltype(read()) {
        std::optional<decltype(read())> out;
        run_job([&] { out.emplace(read()); });
        return std::move(*out);
    }
    // How many callers wait for a thread now.
    size_t waiting() { return workers_.waiting(); }

  private:
    void run_job(std::function<void()> job);

    WorkerQueue workers_;
};

} // namespace plovani::http
