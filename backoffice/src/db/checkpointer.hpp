#pragma once
// Copies the WAL back into the database on a thread of its own. SQLite would otherwise do it
// inside the commit that grows the WAL past its bound: on the group committer's thread, so every
// order waiting behind that commit would wait for the checkpoint's page writes and flushes too.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace plovani::db {

class Checkpointer {
  public:
    // A checkpoint is due once a commit leaves the WAL holding at least `pages` pages.
    Checkpointer(std::string path, int pages);
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;
    ~Checkpointer();

    // Told by a connection after each of its commits, with the pages the WAL now holds.
    void committed(int wal_pages);
    // The checkpoints run so far.
    uint64_t runs() const;

  private:
    void serve();

    std::string path_;
    int pages_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool stopping_ = false;
    uint64_t runs_ = 0;
    std::thread thread_;
};

} // namespace plovani::db
