#pragma once
// Work that runs on a few threads of its own, apart from the request threads: the order lists
// that exports page through, and the sync batches. However many callers ask at once, it holds at
// most that many answers in the making and takes at most that many cores from the order taking.
// A caller waits for its turn on its own thread; more than max_waiting waiting at once are
// refused with a 503 in the work's own words.
#include "util/worker_queue.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace plovani::http {

// The nice value of side work that must yield the cores to the request threads (nice 0): a
// waking order takes a core at once instead of queueing behind it.
inline constexpr int kBelowRequestsNice = 10;

class SideWork {
  public:
    // nice, when given, puts the threads below the request threads.
    SideWork(size_t threads, size_t max_waiting, std::string busy,
             std::optional<int> nice = std::nullopt)
        : busy_(std::move(busy)), workers_(threads, max_waiting, nice) {}

    // Runs work on one of the threads and answers what it answers (or throws what it throws).
    template <class Work> auto run(Work work) -> decltype(work()) {
        std::optional<decltype(work())> out;
        run_job([&] { out.emplace(work()); });
        return std::move(*out);
    }
    // How many callers wait for a thread now.
    size_t waiting() { return workers_.waiting(); }

  private:
    void run_job(std::function<void()> job);

    std::string busy_;
    WorkerQueue workers_;
};

} // namespace plovani::http
