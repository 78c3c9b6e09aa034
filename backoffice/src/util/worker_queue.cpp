/*
 * Runs jobs on a fixed set of threads started by the constructor, each fed from one deque guarded
 * by one mutex. run blocks its caller until a thread has finished that caller's job, and the
 * thread passes any exception back through pointers to the caller's locals. The destructor sets
 * stopping_ and joins the threads; each thread keeps taking queued jobs until the queue is empty.
 */
#include "util/worker_queue.hpp"

#include <sys/resource.h>
#include <unistd.h>

namespace plovani {

WorkerQueue::WorkerQueue(size_t threads, size_t max_waiting, std::optional<int> nice)
    : max_waiting_(max_waiting) {
    for (size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this, nice] { serve(nice); });
}

WorkerQueue::~WorkerQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

size_t WorkerQueue::waiting() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool WorkerQueue::run(std::function<void()> job) {
    std::exception_ptr error;
    bool done = false;
    std::unique_lock lock(mutex_);
    // The cap counts only jobs not yet taken, not those running, and a full queue answers false at
    // once without waiting.
    if (queue_.size() >= max_waiting_)
        return false;
    // Pointers to this frame's locals are safe here because run does not return until done is set
    // under the mutex.
    queue_.push_back({std::move(job), &error, &done});
    wake_.notify_one();
    // finished_ is shared by every caller, so each notify_all wakes all of them and each one
    // checks its own done flag.
    finished_.wait(lock, [&] { return done; });
    if (error)
        std::rethrow_exception(error);
    return true;
}

void WorkerQueue::serve(std::optional<int> nice) {
    // A failure leaves the default priority.
    if (nice)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), *nice);
    for (;;) {
        Queued next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping ends the thread only once the queue is empty, so jobs queued before the
            // destructor still run and their callers are released.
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

} // namespace plovani
