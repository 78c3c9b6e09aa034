#include "db/group_commit.hpp"

#include "db/writer_time.hpp"

namespace plovani::db {

namespace {
// Bounds how long the first job of a batch waits behind the others.
constexpr size_t kMaxBatch = 128;
// Room for the pages the largest order's edit reads and changes, in KiB.
constexpr int kCacheKib = 32 * 1024;

std::unique_ptr<Connection> writer_connection(ConnectionPool& pool) {
    auto conn = pool.open();
    conn->exec("PRAGMA cache_size=-" + std::to_string(kCacheKib));
    return conn;
}
} // namespace

GroupCommitter::GroupCommitter(ConnectionPool& pool)
    : conn_(writer_connection(pool)), thread_([this] { serve(); }) {}

GroupCommitter::~GroupCommitter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void GroupCommitter::run(Job job, Weight weight) {
    std::promise<void> answered;
    auto done = answered.get_future();
    std::chrono::nanoseconds spent{0}; // written by the writer before it answers
    {
        std::lock_guard lock(mutex_);
        (weight == Weight::Heavy ? heavy_ : light_)
            .push_back({std::move(job), std::move(answered), &spent});
    }
    wake_.notify_one();
    done.wait();
    WriterTime::add(spent);
    done.get();
}

void GroupCommitter::serve() {
    for (;;) {
        std::vector<Queued> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !light_.empty() || !heavy_.empty(); });
            if (light_.empty() && heavy_.empty())
                return;
            // A heavy job goes alone, and after a batch of light ones when it waits, so a light
            // job waits behind one heavy job at most and a heavy one behind one batch.
            const bool heavy = !heavy_.empty() && (light_.empty() || heavy_next_);
            auto& from = heavy ? heavy_ : light_;
            const size_t most = heavy ? 1 : kMaxBatch;
            while (!from.empty() && batch.size() < most) {
                batch.push_back(std::move(from.front()));
                from.pop_front();
            }
            heavy_next_ = !heavy;
        }
        run_batch(batch);
    }
}

void GroupCommitter::run_batch(std::vector<Queued>& batch) {
    std::vector<std::exception_ptr> refused(batch.size());
    std::exception_ptr failed; // the whole batch's, when it could not commit
    try {
        Connection& conn = *conn_;
        WriteTransaction tx(conn);
        for (size_t i = 0; i < batch.size(); ++i) {
            const auto started = std::chrono::steady_clock::now();
            auto count_time = [&] { *batch[i].spent = std::chrono::steady_clock::now() - started; };
            conn.prepare("SAVEPOINT job").run();
            try {
                batch[i].job(conn);
            } catch (...) {
                refused[i] = std::current_exception();
                // Some errors (a full disk) make SQLite drop the whole transaction.
                if (!conn.in_transaction()) {
                    count_time();
                    throw;
                }
                conn.prepare("ROLLBACK TO job").run();
            }
            conn.prepare("RELEASE job").run();
            count_time();
        }
        tx.commit();
    } catch (...) {
        failed = std::current_exception();
    }
    // A refusal may rest on an earlier job's changes, so it too waits for the commit.
    for (size_t i = 0; i < batch.size(); ++i) {
        if (auto error = failed ? failed : refused[i])
            batch[i].answered.set_exception(error);
        else
            batch[i].answered.set_value();
    }
}

} // namespace plovani::db
