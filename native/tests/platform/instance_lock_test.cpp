// The data folder's lock and the owner's socket, without a window.
#include "platform/instance_lock.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plovani::InstanceRole;
using plovani::platform::answer_knock;
using plovani::platform::ask_to_present;
using plovani::platform::claim_folder;
using plovani::platform::start_instance;

class InstanceLock : public testing::Test {
  protected:
    // Each run gets a root named by the steady clock's count. folder_ inside it is not created, so
    // claim_folder is handed a path that does not exist yet.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("plovani-lock-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        folder_ = (root_ / "app.plovani.pos").string();
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    std::string folder_;
};

// Serves the owner's socket on a thread of its own, counting present requests.
struct Server {
    // poll times out every 20 ms, so the stop flag is seen and the destructor's join returns.
    // answer_knock runs only when a connection is pending.
    explicit Server(int listener)
        : thread([this, listener] {
              while (!stop) {
                  pollfd wanted{listener, POLLIN, 0};
                  if (poll(&wanted, 1, 20) > 0) {
                      answer_knock(listener, [this] { ++presented; });
                  }
              }
          }) {}
    ~Server() {
        stop = true;
        thread.join();
    }
    // These are atomic because the server thread writes presented while the test reads it. Both
    // are declared before thread, so they are initialized before the thread starts using them.
    std::atomic<bool> stop = false;
    std::atomic<int> presented = 0;
    std::thread thread;
};

TEST_F(InstanceLock, OneOwnerAtATime) {
    auto first = claim_folder(folder_);
    ASSERT_TRUE(first.owner) << first.error;
    const auto second = claim_folder(folder_);
    EXPECT_FALSE(second.owner);
    // Losing to a live owner is not an error: the result has no owner and an empty error text.
    EXPECT_EQ(second.error, "");
    // Releasing the first owner frees the folder for a new claim.
    first.owner.reset();
    EXPECT_TRUE(claim_folder(folder_).owner);
}

TEST_F(InstanceLock, LaterStartHasTheOwnerPresentAndLeaves) {
    auto first = claim_folder(folder_);
    ASSERT_TRUE(first.owner && first.owner->listener() >= 0) << first.error;
    Server server(first.owner->listener());
    const auto later = start_instance(folder_, 5s);
    EXPECT_EQ(later.role, InstanceRole::presented);
    EXPECT_FALSE(later.owner);
    EXPECT_EQ(server.presented, 1);
}

TEST_F(InstanceLock, NoOwnerNoAnswer) {
    EXPECT_FALSE(ask_to_present(folder_, 500ms));
}

TEST_F(InstanceLock, OwnerThatNeverAnswersIsGivenUpOn) {
    auto first = claim_folder(folder_);
    ASSERT_TRUE(first.owner) << first.error;
    // No Server runs, so the owner's socket is never answered; the later start has a 300 ms bound
    // and ends as unanswered.
    const auto later = start_instance(folder_, 300ms);
    EXPECT_EQ(later.role, InstanceRole::unanswered);
    EXPECT_FALSE(later.owner);
}

TEST_F(InstanceLock, OwnerKilledDashNineLeavesTheFolderFree) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    // The child claims the folder, reports the result through the pipe, then waits in pause()
    // until it is killed. _exit skips the test framework's exit handling in the child.
    if (child == 0) {
        auto claim = claim_folder(folder_);
        const char held = claim.owner ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        pause();
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(held, 'y');
    // While the child lives, the folder stays held.
    EXPECT_FALSE(claim_folder(folder_).owner);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // SIGKILL gives no chance to clean up, so the socket file is left behind. The next claim must
    // still succeed and serve a working socket.
    ASSERT_TRUE(fs::exists(fs::path(folder_) / "instance.sock"));

    auto next = claim_folder(folder_);
    ASSERT_TRUE(next.owner) << next.error;
    Server server(next.owner->listener());
    EXPECT_TRUE(ask_to_present(folder_, 5s));
    EXPECT_EQ(server.presented, 1);
}

TEST_F(InstanceLock, UnusableFolderIsAnError) {
    fs::create_directories(root_);
    // A regular file sits where the data folder should be, so the lock file cannot be made inside
    // it.
    std::ofstream(folder_) << "a file where the folder belongs";
    const auto claim = claim_folder(folder_);
    EXPECT_FALSE(claim.owner);
    EXPECT_NE(claim.error.find("instance.lock"), std::string::npos) << claim.error;
    const auto start = start_instance(folder_, 1s);
    EXPECT_FALSE(start.error.empty());
}

TEST_F(InstanceLock, KnockOtherThanPresentIsNotObeyed) {
    auto first = claim_folder(folder_);
    ASSERT_TRUE(first.owner) << first.error;
    Server server(first.owner->listener());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (fs::path(folder_) / "instance.sock").string();
    // No terminator is copied; the zero-initialized address supplies it.
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE in the test.
    ASSERT_EQ(send(fd, "quit\n", 5, MSG_NOSIGNAL), 5);
    char answer[16];
    EXPECT_EQ(recv(fd, answer, sizeof answer, 0), 0); // closed without an answer
    close(fd);
    EXPECT_EQ(server.presented, 0);
}

} // namespace
