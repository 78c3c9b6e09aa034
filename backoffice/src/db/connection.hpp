#pragma once
// A thin RAII layer over SQLite: connections, cached prepared statements, transactions and a
// pool that hands each worker thread a connection of its own; the pool's connections write one
// at a time.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plovani::db {

class Checkpointer;

struct DbError : std::runtime_error {
    explicit DbError(const std::string& what, int code = 0)
        : std::runtime_error(what), code(code) {}
    int code; // the SQLite primary result code, 0 when not from SQLite
};

// A value bound to a statement parameter: text, a number, an integer or null.
struct Null {};

class Statement {
  public:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) {
        return bind(index, std::string_view(text));
    }
    Statement& bind(int index, double value);
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<int64_t>(value)); }
    Statement& bind(int index, Null);
    Statement& bind_blob(int index, const void* data, int size);
    template <class T> Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, Null{});
    }

    // True while a row is available.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    std::string text(int col) const;
    std::optional<std::string> optional_text(int col) const;
    double number(int col) const { return sqlite3_column_double(stmt_, col); }
    std::optional<double> optional_number(int col) const;
    int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

  private:
    sqlite3_stmt* stmt_;
    friend class Connection;
};

// The first row, read with `read`, after which the statement is finished; none without one.
template <class Read> auto first_row(Statement& s, Read read) -> std::optional<decltype(read(s))> {
    if (!s.step())
        return std::nullopt;
    auto row = read(s);
    s.run();
    return row;
}

// Every row, read with `read`.
template <class Read> auto all_rows(Statement& s, Read read) -> std::vector<decltype(read(s))> {
    std::vector<decltype(read(s))> out;
    while (s.step())
        out.push_back(read(s));
    return out;
}

class Connection {
  public:
    // Connections that share a writer mutex write one at a time: waiting on it is far shorter
    // than SQLite's busy-retry sleeps.
    explicit Connection(const std::string& path, std::mutex* writer = nullptr);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // A cached prepared statement, reset and cleared for this use.
    Statement& prepare(std::string_view sql);
    void exec(std::string_view sql);
    int64_t changes() const { return sqlite3_changes64(db_); }
    bool in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }
    std::mutex* writer() const { return writer_; }
    // After each commit this connection tells `checkpointer` how large the WAL has grown, and
    // leaves the checkpoints to it.
    void checkpoint_by(Checkpointer& checkpointer);
    // A passive checkpoint: what no reader still needs is copied into the database.
    void checkpoint();

  private:
    sqlite3* db_ = nullptr;
    std::mutex* writer_;
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

// One statement for many rows: `head`, then `row` (holding `row_params` parameters) once per
// row, comma-separated, then `tail`. `bind(statement, first, i)` binds row i's parameters from
// parameter `first` on. Rows go 64 to a statement and the rest in halving steps, so a few cached
// statement shapes serve every count, and a large order's lines cost a few statements, not one
// each.
template <class Bind>
void run_for_rows(Connection& conn, std::string_view head, std::string_view row, int row_params,
                  std::string_view tail, size_t count, Bind bind) {
    constexpr size_t kRowsPerStatement = 64;
    for (size_t done = 0; done < count;) {
        size_t rows = kRowsPerStatement;
        while (rows > count - done)
            rows /= 2;
        std::string sql(head);
        for (size_t k = 0; k < rows; ++k) {
            if (k > 0)
                sql.push_back(',');
            sql.append(row);
        }
        sql.append(tail);
        auto& s = conn.prepare(sql);
        for (size_t k = 0; k < rows; ++k)
            bind(s, 1 + static_cast<int>(k) * row_params, done + k);
        s.run();
        done += rows;
    }
}

// BEGIN IMMEDIATE takes the write lock up front, so two writers never deadlock on an upgrade.
// Anything that leaves the scope without commit() rolls back: a refused request stores nothing.
class WriteTransaction {
  public:
    explicit WriteTransaction(Connection& conn);
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    ~WriteTransaction();
    void commit();

  private:
    std::unique_lock<std::mutex> writer_;
    Connection& conn_;
    bool done_ = false;
    std::chrono::steady_clock::time_point held_since_; // counted in the caller's WriterTime
};

class ConnectionPool {
  public:
    explicit ConnectionPool(std::string path);
    ~ConnectionPool();

    class Lease {
      public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> conn)
            : pool_(&pool), conn_(std::move(conn)) {}
        Lease(Lease&&) = default;
        ~Lease();
        Connection& operator*() const { return *conn_; }
        Connection* operator->() const { return conn_.get(); }

      private:
        ConnectionPool* pool_;
        std::unique_ptr<Connection> conn_;
    };

    Lease acquire();
    // A connection outside the pool that writes in turn with the pool's: one thread's own.
    std::unique_ptr<Connection> open();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::unique_ptr<Checkpointer> checkpointer_; // outlives every connection the pool opened
    std::mutex writer_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

} // namespace plovani::db
