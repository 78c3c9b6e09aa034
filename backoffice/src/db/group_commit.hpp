#pragma once
// Group commit: write jobs from many request threads run on one writer thread, several to a
// transaction, so one disk flush makes a whole batch durable. Each job runs in a savepoint of
// its own: a job that throws undoes only its own changes. run() returns, or rethrows the job's
// error, only once the batch's commit is over, so nobody is told of a change not yet durable.
// The time each job held the writer counts in its caller's WriterTime (the shared commit does
// not). The committer writes through a connection of its own, whose page cache stays warm: no
// other connection writes often enough to stale it.
#include "db/connection.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plovani::db {

class GroupCommitter {
  public:
    using Job = std::function<void(Connection&)>;

    explicit GroupCommitter(ConnectionPool& pool);
    GroupCommitter(const GroupCommitter&) = delete;
    GroupCommitter& operator=(const GroupCommitter&) = delete;
    // Finishes the jobs already queued.
    ~GroupCommitter();

    // A heavy job (a large request) runs in a transaction of its own, so that light jobs never
    // wait behind more than one.
    enum class Weight { Light, Heavy };
    void run(Job job, Weight weight = Weight::Light);

  private:
    struct Queued {
        Job job;
        std::promise<void> answered;
        std::chrono::nanoseconds* spent;
    };
    void serve();
    void run_batch(std::vector<Queued>& batch);

    std::unique_ptr<Connection> conn_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> light_, heavy_;
    bool heavy_next_ = false; // after a batch of light jobs, a waiting heavy one goes first
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace plovani::db
