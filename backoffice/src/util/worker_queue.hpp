#pragma once
// A few threads of their own that run jobs for callers waiting on their own threads, with a bound
// on how many may wait: past it a caller is turned away at once instead of queueing.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace plovani {

class WorkerQueue {
  public:
    // nice, when given, is the threads' priority; otherwise they keep the process's own.
    WorkerQueue(size_t threads, size_t max_waiting, std::optional<int> nice = std::nullopt);
    WorkerQueue(const WorkerQueue&) = delete;
    WorkerQueue& operator=(const WorkerQueue&) = delete;
    // Runs what is queued, then joins the threads.
    ~WorkerQueue();

    // Runs job on one of the threads and rethrows what it throws; false, without running it, when
    // max_waiting callers already wait.
    bool run(std::function<void()> job);
    // How many callers wait for a thread now.
    size_t waiting();

  private:
    void serve(std::optional<int> nice);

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
    std::vector<std::thread> threads_;
};

} // namespace plovani
