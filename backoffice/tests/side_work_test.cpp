// Work on threads of its own: it runs there and answers its callers, and callers beyond the
// bound are refused at once, in the work's own words, instead of holding a worker each.
#include "http/side_work.hpp"

#include "domain/refusal.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace {

using plovani::domain::ApiError;
using plovani::http::SideWork;

TEST(SideWork, AnswersWhatTheWorkAnswersOrThrows) {
    SideWork reads(2, 4, "busy");
    const auto caller = std::this_thread::get_id();
    EXPECT_NE(reads.run([] { return std::this_thread::get_id(); }), caller);
    EXPECT_EQ(reads.run([] { return 42; }), 42);
    EXPECT_THROW(reads.run([]() -> int { throw std::runtime_error("read failed"); }),
                 std::runtime_error);
}

TEST(SideWork, CallersBeyondTheBoundAreRefusedWith503InItsOwnWords) {
    SideWork reads(1, 1, "The kitchen is busy");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    // One read holds the only thread, a second waits for it.
    auto running = std::async(std::launch::async, [&] {
        return reads.run([&] {
            started.set_value();
            released.wait();
            return 1;
        });
    });
    started.get_future().wait();
    auto waiting = std::async(std::launch::async, [&] { return reads.run([] { return 2; }); });
    while (reads.waiting() < 1)
        std::this_thread::yield();
    try {
        reads.run([] { return 3; });
        ADD_FAILURE() << "a third caller was let in";
    } catch (const ApiError& e) {
        EXPECT_EQ(e.status, 503);
        EXPECT_EQ(e.message, "The kitchen is busy");
        EXPECT_EQ(e.retry_after, 1);
    }
    release.set_value();
    EXPECT_EQ(running.get(), 1);
    EXPECT_EQ(waiting.get(), 2);
    EXPECT_EQ(reads.run([] { return 4; }), 4);
}

} // namespace
