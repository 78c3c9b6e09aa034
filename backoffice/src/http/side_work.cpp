#include "http/side_work.hpp"

#include "db/writer_time.hpp"
#include "http/api_error.hpp"

namespace plovani::http {

namespace {
// Copies what a scope on the side thread gathered when it closes, answered or thrown.
struct Gathered {
    const db::WriterTime& scope;
    std::optional<std::chrono::nanoseconds>& spent;
    ~Gathered() {
        if (scope.used())
            spent = scope.total();
    }
};
} // namespace

void SideWork::run_job(std::function<void()> job) {
    // The time the work's writes held the writer counts for its caller, as if made on its thread.
    std::optional<std::chrono::nanoseconds> spent;
    auto count = [&] {
        if (spent)
            db::WriterTime::add(*spent);
    };
    bool ran = false;
    try {
        ran = workers_.run([&] {
            const db::WriterTime on_this_thread;
            const Gathered gathered{on_this_thread, spent};
            job();
        });
    } catch (...) {
        count();
        throw;
    }
    count();
    if (!ran)
        throw ApiError{503, busy_, 1};
}

} // namespace plovani::http
