#pragma once
// The lock on the web-view data folder that makes one running copy of the program its owner,
// and the local socket on which the owner is asked to bring its window forward.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "host/single_instance.hpp"

namespace plovani::platform {

// Held by the owner for the life of the process. However the process ends, the kernel drops the
// lock, and the next owner replaces the socket file left behind.
class InstanceOwner {
  public:
    InstanceOwner(int lock_fd, int listen_fd, std::string socket_path);
    InstanceOwner(InstanceOwner&& other) noexcept;
    InstanceOwner& operator=(InstanceOwner&& other) noexcept;
    InstanceOwner(const InstanceOwner&) = delete;
    InstanceOwner& operator=(const InstanceOwner&) = delete;
    ~InstanceOwner();

    int listener() const { return listen_fd_; } // non-blocking; -1 when no socket could be made

  private:
    int lock_fd_;
    int listen_fd_;
    std::string socket_path_;
};

struct Claim {
    std::optional<InstanceOwner> owner; // set when this process now holds the folder
    std::string error;                  // set when the lock file could not be used at all
};

// Takes the folder's lock without waiting (the folder is made when missing) and, once held,
// listens on the folder's socket.
Claim claim_folder(const std::string& folder);

// Asks the folder's owner to bring its window forward; true once it answered that it did.
bool ask_to_present(const std::string& folder, std::chrono::milliseconds answer_within);

// Serves one request waiting on the owner's socket: a present request calls `present`, then is
// answered. Call when the listener is readable.
void answer_knock(int listener, const std::function<void()>& present);

struct InstanceStart {
    InstanceRole role = InstanceRole::unanswered;
    std::optional<InstanceOwner> owner; // set for InstanceRole::owner
    std::string error;
};

// Becomes the folder's owner, or has the running owner present its window, trying for up to
// `patience`: an owner that is closing lets go of the lock, one that is starting answers late.
InstanceStart start_instance(const std::string& folder, std::chrono::milliseconds patience);

} // namespace plovani::platform
