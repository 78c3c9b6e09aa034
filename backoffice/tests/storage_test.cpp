// The storage layer's own machinery: checkpoints away from the committing thread, statements
// that carry many rows, and ids that sort by when they were made.
#include "db/checkpointer.hpp"
#include "db/connection.hpp"
#include "util/ids.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>

namespace db = plovani::db;
namespace fs = std::filesystem;

namespace {

// Each test gets its own empty directory holding the database file, and the directory is removed
// again after the test.
class StorageTest : public testing::Test {
  protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep concurrent runs of the binary, and different
        // tests, off each other's files.
        dir_ = fs::temp_directory_path() /
               ("plovani-storage-" + std::to_string(::getpid()) + "-" + test->name());
        // Clears anything left under the same name by an earlier run that died before TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path() const { return (dir_ / "test.db").string(); }

    fs::path dir_;
};

// Some 2,000 pages of new rows, past SQLite's own checkpoint bound of 1,000.
void write_pages(db::Connection& conn) {
    conn.exec("CREATE TABLE IF NOT EXISTS filler (text TEXT NOT NULL)");
    // All 2,000 inserts go into one write transaction, so the whole write is a single commit.
    db::WriteTransaction tx(conn);
    for (int i = 0; i < 2000; ++i)
        conn.prepare("INSERT INTO filler VALUES (?)").bind(1, std::string(4000, 'x')).run();
    tx.commit();
}

// Polls done on the calling thread and yields between tries. It returns true as soon as done
// holds, even on the first check, and returns false once a minute has passed on the steady clock.
template <class Done> bool within_a_minute(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST_F(StorageTest, ACommitLeavesTheCheckpointToTheCheckpointer) {
    db::Connection conn(path());
    {
        // Never due: the commit itself copies nothing into the database file.
        db::Checkpointer idle(path(), 1 << 30);
        conn.checkpoint_by(idle);
        write_pages(conn);
        // The 2,000 rows of 4,000 bytes come to 8,000,000 bytes of text. A file still under 1 MiB
        // shows that the rows stayed out of the database file.
        EXPECT_LT(fs::file_size(path()), 1u << 20);
        EXPECT_EQ(idle.runs(), 0u);
    }
    // A bound of 1 makes a checkpoint due after the next commit. The idle checkpointer's block has
    // ended, so the connection now names only this one.
    db::Checkpointer due(path(), 1);
    conn.checkpoint_by(due);
    write_pages(conn);
    ASSERT_TRUE(within_a_minute([&] { return due.runs() > 0; }));
    // One batch holds 8,000,000 bytes of text, which is below 8 MiB (8,388,608). Passing this
    // bound needs the rows of both batches in the file.
    EXPECT_GT(fs::file_size(path()), 8u << 20);
}

TEST_F(StorageTest, ManyRowsGoThroughFewStatementsWithEveryRowBound) {
    db::Connection conn(path());
    conn.exec("CREATE TABLE rows (n INTEGER NOT NULL, text TEXT NOT NULL)");
    // The counts include zero and one, and sit on and beside 64 and 128.
    for (const size_t count : {0, 1, 2, 63, 64, 65, 127, 129, 300}) {
        SCOPED_TRACE(count);
        conn.exec("DELETE FROM rows");
        db::run_for_rows(
            conn, "INSERT INTO rows (n, text) VALUES ", "(?, ?)", 2, "", count,
            [](db::Statement& s, int first, size_t k) {
                // first is the parameter index of the first of row k's two placeholders.
                s.bind(first, static_cast<int64_t>(k)).bind(first + 1, "row " + std::to_string(k));
            });
        // Only rows whose text matches their own n are counted. A value bound to the wrong row or
        // placeholder therefore drops out of all three columns.
        auto& read = conn.prepare("SELECT COUNT(*), COUNT(DISTINCT n), TOTAL(n) FROM rows "
                                  "WHERE text = 'row ' || n");
        ASSERT_TRUE(read.step());
        EXPECT_EQ(read.integer(0), static_cast<int64_t>(count));
        EXPECT_EQ(read.integer(1), static_cast<int64_t>(count));
        // TOTAL sums n over 0..count-1, which is count×(count−1)/2. For example, 300 gives 44,850.
        // The (count > 0) term makes zero rows give 0, and TOTAL also returns 0 for an empty
        // table.
        EXPECT_EQ(read.number(2), count * (count - (count > 0)) / 2.0);
    }
}

TEST(OrderedIds, AreVersionSevenUuidsThatSortByTheMillisecondTheyWereMade) {
    // The third group must start with version nibble 7 and the fourth with variant 8 to b, all in
    // lowercase hex.
    const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const auto first = plovani::new_ordered_uuid();
    const auto made_at = std::chrono::system_clock::now();
    // Waits more than 2 ms so the two ids come from different milliseconds. String order then has
    // to follow the order in which they were made.
    ASSERT_TRUE(within_a_minute(
        [&] { return std::chrono::system_clock::now() - made_at > std::chrono::milliseconds(2); }));
    const auto later = plovani::new_ordered_uuid();
    EXPECT_TRUE(std::regex_match(first, shape)) << first;
    EXPECT_TRUE(std::regex_match(later, shape)) << later;
    EXPECT_LT(first, later);
    // Two ids made back to back, possibly within the same millisecond, must still differ.
    EXPECT_NE(plovani::new_ordered_uuid(), plovani::new_ordered_uuid());
}

} // namespace
