#include "http/long_reads.hpp"

#include "http/api_error.hpp"

namespace plovani::http {

LongReads::LongReads(size_t threads, size_t max_waiting) : max_waiting_(max_waiting) {
    for (size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { serve(); });
}

LongReads::~LongReads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

size_t LongReads::waiting() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void LongReads::run_job(std::function<void()> job) {
    std::exception_ptr error;
    bool done = false;
    std::unique_lock lock(mutex_);
    if (queue_.size() >= max_waiting_)
        throw ApiError{503, "The service is busy with other exports; please try again in a moment",
                       1};
    queue_.push_back({std::move(job), &error, &done});
    wake_.notify_one();
    finished_.wait(lock, [&] { return done; });
    if (error)
        std::rethrow_exception(error);
}

void LongReads::serve() {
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

} // namespace plovani::http
