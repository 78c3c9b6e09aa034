#include "db/connection.hpp"

#include "db/checkpointer.hpp"
#include "db/writer_time.hpp"

namespace plovani::db {

namespace {
void check(sqlite3* db, int rc, std::string_view what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw DbError(std::string(what) + ": " + sqlite3_errmsg(db), rc & 0xff);
    }
}

// Every write job runs in a savepoint, whose journal of the pages it changes would otherwise go
// to a temporary file past 64 KiB: a large order's edit then spent most of its writer time
// writing that file. It is held in memory instead; it holds at most the pages one job changes.
// Set once, before SQLite's first use in the process.
void keep_savepoint_journals_in_memory() {
    static const int rc = sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, -1);
    if (rc != SQLITE_OK)
        throw DbError("cannot configure SQLite: it was in use before the first connection", rc);
}
} // namespace

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::string_view text) {
    check(sqlite3_db_handle(stmt_),
          sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT),
          "bind");
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_db_handle(stmt_), sqlite3_bind_double(stmt_, index, value), "bind");
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    check(sqlite3_db_handle(stmt_), sqlite3_bind_int64(stmt_, index, value), "bind");
    return *this;
}

Statement& Statement::bind(int index, Null) {
    check(sqlite3_db_handle(stmt_), sqlite3_bind_null(stmt_, index), "bind");
    return *this;
}

Statement& Statement::bind_blob(int index, const void* data, int size) {
    check(sqlite3_db_handle(stmt_), sqlite3_bind_blob(stmt_, index, data, size, SQLITE_TRANSIENT),
          "bind");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw DbError(std::string("step: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)), rc & 0xff);
}

void Statement::run() {
    while (step()) {
    }
}

std::string Statement::text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string();
}

std::optional<std::string> Statement::optional_text(int col) const {
    if (is_null(col))
        return std::nullopt;
    return text(col);
}

std::optional<double> Statement::optional_number(int col) const {
    if (is_null(col))
        return std::nullopt;
    return number(col);
}

Connection::Connection(const std::string& path, std::mutex* writer) : writer_(writer) {
    keep_savepoint_journals_in_memory();
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DbError("cannot open database " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 10000);
    // WAL lets readers go on during a write; FULL makes a committed order survive a power cut.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA foreign_keys=ON");
    // No memory mapping of the file: a mapped connection unmaps and maps it again at every read
    // after another connection's write, and each of those waits on the process-wide address-space
    // lock that the password checks' 64 MiB mappings hold for milliseconds at a time.
    exec("PRAGMA mmap_size=0");
}

void Connection::checkpoint_by(Checkpointer& checkpointer) {
    // Replaces SQLite's own checkpoint at commit.
    sqlite3_wal_hook(
        db_,
        [](void* to, sqlite3*, const char*, int pages) {
            static_cast<Checkpointer*>(to)->committed(pages);
            return SQLITE_OK;
        },
        &checkpointer);
}

void Connection::checkpoint() {
    check(db_, sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr),
          "checkpoint");
}

Connection::~Connection() {
    cache_.clear();
    sqlite3_close(db_);
}

Statement& Connection::prepare(std::string_view sql) {
    auto it = cache_.find(std::string(sql));
    if (it == cache_.end()) {
        sqlite3_stmt* raw = nullptr;
        check(db_,
              sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                 SQLITE_PREPARE_PERSISTENT, &raw, nullptr),
              "prepare");
        it = cache_.emplace(std::string(sql), std::make_unique<Statement>(raw)).first;
    }
    // A statement may still be mid-way from an earlier use that threw.
    sqlite3_stmt* stmt = it->second->stmt_;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return *it->second;
}

void Connection::exec(std::string_view sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw DbError(msg, rc & 0xff);
    }
}

WriteTransaction::WriteTransaction(Connection& conn)
    : writer_(conn.writer() ? std::unique_lock(*conn.writer()) : std::unique_lock<std::mutex>()),
      conn_(conn), held_since_(std::chrono::steady_clock::now()) {
    conn_.prepare("BEGIN IMMEDIATE").run();
}

WriteTransaction::~WriteTransaction() {
    if (!done_) {
        try {
            conn_.prepare("ROLLBACK").run();
        } catch (const DbError&) {
            // The transaction is already gone (SQLite rolled it back itself).
        }
        WriterTime::add(std::chrono::steady_clock::now() - held_since_);
    }
}

void WriteTransaction::commit() {
    conn_.prepare("COMMIT").run();
    done_ = true;
    if (writer_.owns_lock())
        writer_.unlock();
    WriterTime::add(std::chrono::steady_clock::now() - held_since_);
}

namespace {
// SQLite's own bound for the WAL before a checkpoint.
constexpr int kCheckpointPages = 1000;
} // namespace

ConnectionPool::ConnectionPool(std::string path)
    : path_(std::move(path)),
      checkpointer_(std::make_unique<Checkpointer>(path_, kCheckpointPages)) {}

ConnectionPool::~ConnectionPool() = default;

std::unique_ptr<Connection> ConnectionPool::open() {
    auto conn = std::make_unique<Connection>(path_, &writer_);
    conn->checkpoint_by(*checkpointer_);
    return conn;
}

ConnectionPool::Lease::~Lease() {
    if (conn_) {
        std::lock_guard lock(pool_->mutex_);
        pool_->idle_.push_back(std::move(conn_));
    }
}

ConnectionPool::Lease ConnectionPool::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto conn = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(conn));
        }
    }
    return Lease(*this, open());
}

} // namespace plovani::db
