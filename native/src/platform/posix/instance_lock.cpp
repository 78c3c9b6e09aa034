/*
 * Keeps one process per data folder on POSIX. claim_folder takes a non-blocking exclusive flock on
 * the folder's lock file and, once it holds it, binds a Unix stream socket next to it. A second
 * process calls ask_to_present, which connects to that socket, sends the present request and waits
 * for the presented answer, while the owner serves each connection through answer_knock.
 * start_instance packs claiming, asking and a paced retry into the steps it hands to
 * settle_instance. InstanceOwner keeps both descriptors for the owner's lifetime and removes the
 * socket file before it lets go of the lock.
 */
#include "platform/instance_lock.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

namespace plovani::platform {
namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "instance.sock";
constexpr int kKnockReadMs = 200; // a local peer that says nothing cannot hold the window longer
// How long start_instance lets ask_to_present wait for the owner's answer, so a single ask can run
// past the caller's patience.
constexpr auto kAnswerWithin = std::chrono::milliseconds(2000);
constexpr auto kRetryPause = std::chrono::milliseconds(100);

std::string in_folder(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / name).string();
}

// sun_path needs room for the path and its terminating NUL, so a path exactly as long as sun_path
// is refused and callers get no listener or a false answer.
std::optional<sockaddr_un> socket_address(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Waits up to `ms` for the descriptor to have something to read.
bool readable_within(int fd, int ms) {
    // An interrupted poll is retried with the full wait again; a timeout or error reads as not
    // readable, while a hang-up counts as readable so the following recv sees the close.
    pollfd wanted{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&wanted, 1, ms);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Reads one short line (at most 64 bytes) within `ms`.
std::string read_line(int fd, int ms) {
    std::string line;
    char buffer[64];
    // Stops at a newline, at 64 bytes, on a silent peer or on a closed one; each recv asks only
    // for the room left, so the line never passes 64 bytes, and bytes after the newline in the
    // same read stay in the result.
    while (line.size() < sizeof buffer && line.find('\n') == std::string::npos &&
           readable_within(fd, ms)) {
        const ssize_t got = recv(fd, buffer, sizeof buffer - line.size(), 0);
        if (got <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return line;
}

void send_all(int fd, std::string_view text) {
    while (!text.empty()) {
        // MSG_NOSIGNAL makes a write to a closed peer an error instead of SIGPIPE; any error ends
        // the send and leaves the reader with a short answer.
        const ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// The owner's socket; any file at its path is a leftover, since only the lock's holder binds it.
int listen_on(const std::string& path) {
    const auto address = socket_address(path);
    if (!address) {
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    // bind fails when a file already exists at the path, so the leftover is removed first.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

InstanceOwner::InstanceOwner(int lock_fd, int listen_fd, std::string socket_path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {}

InstanceOwner::InstanceOwner(InstanceOwner&& other) noexcept
    : lock_fd_(other.lock_fd_), listen_fd_(other.listen_fd_),
      socket_path_(std::move(other.socket_path_)) {
    other.lock_fd_ = -1;
    other.listen_fd_ = -1;
}

InstanceOwner& InstanceOwner::operator=(InstanceOwner&& other) noexcept {
    std::swap(lock_fd_, other.lock_fd_);
    std::swap(listen_fd_, other.listen_fd_);
    std::swap(socket_path_, other.socket_path_);
    return *this;
}

InstanceOwner::~InstanceOwner() {
    if (listen_fd_ >= 0) {
        close(listen_fd_);
        unlink(socket_path_.c_str()); // still under the lock, so it is ours
    }
    // The lock goes last: released earlier, a new owner could bind its socket before the unlink
    // above and lose it.
    if (lock_fd_ >= 0) {
        close(lock_fd_);
    }
}

Claim claim_folder(const std::string& folder) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    const std::string lock_path = in_folder(folder, kLockName);
    // Not inherited: a WebKit process outliving the program must not keep the folder.
    const int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd < 0) {
        return {std::nullopt, "cannot open " + lock_path + ": " + std::strerror(errno)};
    }
    int locked = 0;
    do {
        locked = flock(lock_fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    // EWOULDBLOCK means another process holds the lock, and the empty Claim, with neither owner
    // nor error, tells the caller to ask that owner.
    if (locked != 0) {
        const int error = errno;
        close(lock_fd);
        if (error == EWOULDBLOCK) {
            return {};
        }
        return {std::nullopt, "cannot lock " + lock_path + ": " + std::strerror(error)};
    }
    const std::string socket_path = in_folder(folder, kSocketName);
    // Ownership does not depend on the socket: when listen_on gives -1 the process still owns the
    // folder, only without a listener.
    return {InstanceOwner(lock_fd, listen_on(socket_path), socket_path), {}};
}

bool ask_to_present(const std::string& folder, std::chrono::milliseconds answer_within) {
    const auto address = socket_address(in_folder(folder, kSocketName));
    if (!address) {
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool presented = false;
    // A failed connect, as with a stale socket file whose owner is gone, answers false; only the
    // exact presented answer counts.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
        send_all(fd, kPresentRequest);
        presented = read_line(fd, static_cast<int>(answer_within.count())) == kPresentedAnswer;
    }
    close(fd);
    return presented;
}

void answer_knock(int listener, const std::function<void()>& present) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // Anything but the exact request, including a peer silent for 200 ms, is closed without
    // presenting.
    if (read_line(fd, kKnockReadMs) == kPresentRequest) {
        present();
        send_all(fd, kPresentedAnswer);
    }
    close(fd);
}

InstanceStart start_instance(const std::string& folder, std::chrono::milliseconds patience) {
    InstanceStart start;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const InstanceSteps steps{
        [&] {
            Claim claim = claim_folder(folder);
            start.error = claim.error;
            start.owner = std::move(claim.owner);
            return start.owner.has_value() || !start.error.empty();
        },
        [&] { return ask_to_present(folder, kAnswerWithin); },
        [&] {
            // Pauses only when the pause ends before the deadline: with 250 ms patience a pause
            // starts at about 0 ms, but once about 150 ms have passed the next would reach it, so
            // the step answers false.
            if (std::chrono::steady_clock::now() + kRetryPause >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(kRetryPause);
            return true;
        },
    };
    start.role = settle_instance(steps);
    return start;
}

} // namespace plovani::platform
