#pragma once
// The time a request holds the database writer: its jobs on the group-committed writer and its
// own write transactions, without the waits for them. A scope opened on the request's thread
// gathers it; a scope opened inside another (a call of a sync batch) adds its time to the outer
// one when it closes.
#include <chrono>

namespace plovani::db {

class WriterTime {
  public:
    WriterTime();
    ~WriterTime();
    WriterTime(const WriterTime&) = delete;
    WriterTime& operator=(const WriterTime&) = delete;

    bool used() const { return used_; }
    std::chrono::nanoseconds total() const { return total_; }

    // Counts in the innermost scope open on this thread; nothing when none is.
    static void add(std::chrono::nanoseconds spent);

  private:
    WriterTime* outer_;
    std::chrono::nanoseconds total_{0};
    bool used_ = false;
};

} // namespace plovani::db
