// One running copy per web-view data folder: a later start of the shipped program brings the
// running window forward and ends, and a copy killed -9 leaves nothing that blocks the next.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "probe_child.hpp"
#include "probe_run.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plovani::probe_child::Child;
using plovani::probe_run::read_text;

class SingleInstance : public testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("plovani-single-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(root_);
        // GLib's own lookup of the per-user folders; the program itself reads no variable.
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path errors(const std::string& name) const { return root_ / (name + "-stderr.txt"); }

    fs::path root_;
};

TEST_F(SingleInstance, SecondStartPresentsTheRunningWindowAndEnds) {
    Child first(PLOVANI_WINDOW_PROBE, {"present", "-"}, errors("first"));
    ASSERT_TRUE(first.line_starting("READY", 60s)) << first.out() << read_text(errors("first"));

    Child second(PLOVANI_HOST, {}, errors("second"));
    EXPECT_EQ(second.wait_exit(40s), 0) << read_text(errors("second"));
    EXPECT_NE(read_text(errors("second")).find("already running"), std::string::npos)
        << read_text(errors("second"));

    EXPECT_TRUE(first.line_starting("PRESENTED", 30s)) << first.out();
    EXPECT_EQ(first.wait_exit(30s), 0) << read_text(errors("first"));
}

TEST_F(SingleInstance, CopyKilledDashNineDoesNotBlockTheNextStart) {
    {
        Child killed(PLOVANI_WINDOW_PROBE, {"present", "-"}, errors("killed"));
        ASSERT_TRUE(killed.line_starting("READY", 60s))
            << killed.out() << read_text(errors("killed"));
        killed.kill_tree();
    }
    // Lock file and socket file are left behind, as after a crash.
    ASSERT_TRUE(fs::exists(root_ / "data" / "app.plovani.pos" / "instance.lock"));
    ASSERT_TRUE(fs::exists(root_ / "data" / "app.plovani.pos" / "instance.sock"));

    // The next start opens its page (it owns the folder) ...
    Child next(PLOVANI_WINDOW_PROBE, {"present", "-"}, errors("next"));
    ASSERT_TRUE(next.line_starting("READY", 60s)) << next.out() << read_text(errors("next"));
    // ... and answers on the socket it made anew.
    Child later(PLOVANI_HOST, {}, errors("later"));
    EXPECT_EQ(later.wait_exit(40s), 0) << read_text(errors("later"));
    EXPECT_TRUE(next.line_starting("PRESENTED", 30s)) << next.out();
    EXPECT_EQ(next.wait_exit(30s), 0) << read_text(errors("next"));
}

} // namespace
