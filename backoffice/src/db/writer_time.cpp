/*
 * A thread-local pointer names the innermost open scope. A constructor pushes its scope, and the
 * destructor pops it and passes its total to the now-innermost outer scope through add.
 */
#include "db/writer_time.hpp"

namespace plovani::db {

namespace {
thread_local WriterTime* innermost = nullptr;
} // namespace

WriterTime::WriterTime() : outer_(innermost) {
    innermost = this;
}

WriterTime::~WriterTime() {
    innermost = outer_;
    if (used_)
        add(total_);
}

void WriterTime::add(std::chrono::nanoseconds spent) {
    if (!innermost)
        return;
    innermost->total_ += spent;
    innermost->used_ = true;
}

} // namespace plovani::db
