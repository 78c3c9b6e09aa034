#include "db/checkpointer.hpp"

#include "db/connection.hpp"

#include <iostream>

namespace plovani::db {

Checkpointer::Checkpointer(std::string path, int pages)
    : path_(std::move(path)), pages_(pages), thread_([this] { serve(); }) {}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void Checkpointer::committed(int wal_pages) {
    if (wal_pages < pages_)
        return;
    {
        std::lock_guard lock(mutex_);
        due_ = true;
    }
    wake_.notify_one();
}

uint64_t Checkpointer::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

void Checkpointer::serve() {
    std::unique_ptr<Connection> conn;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return due_ || stopping_; });
            if (stopping_)
                return;
            due_ = false;
        }
        // Passive: it copies what no reader still needs and never holds up a writer. What it
        // could not copy is copied at the next one.
        try {
            if (!conn)
                conn = std::make_unique<Connection>(path_);
            conn->checkpoint();
        } catch (const DbError& e) {
            std::cerr << "WAL checkpoint failed: " << e.what() << "\n";
        }
        std::lock_guard lock(mutex_);
        ++runs_;
    }
}

} // namespace plovani::db
