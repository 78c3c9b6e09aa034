#pragma once
// Failed sign-ins counted per key (an account's e-mail, a client address): from the
// free_failures-th failure on, each one makes the key wait, twice as long each time up to a
// ceiling. A
// success clears the key; a key left alone long enough is forgotten. Attempts still being
// checked count too, so a burst of simultaneous guesses gets no more tries than a sequence.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace plovani::domain {

class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    struct Policy {
        int free_failures;
        std::chrono::seconds first_wait;
        std::chrono::seconds longest_wait;
        std::chrono::seconds forget_after; // since the key's last failure
        size_t max_keys;                   // the memory bound
        // Attempts still being checked use up free tries too. Right for an account; not for an
        // address, where a whole floor may sign in at once.
        bool count_in_flight;
    };

    explicit LoginThrottle(Policy policy) : policy_(policy) {}

    struct Wait {
        int seconds = 0;   // 0: the attempt may go on
        bool busy = false; // no failure to wait out: others for the key are being checked
    };
    // Starts an attempt for the key, to be ended by exactly one of failed, succeeded or ended;
    // or, when it must wait, starts nothing.
    Wait begin(const std::string& key, Clock::time_point now);
    void failed(const std::string& key, Clock::time_point now);
    void succeeded(const std::string& key);
    // Ends an attempt that reached no verdict (the check could not be made).
    void ended(const std::string& key);
    size_t size();

  private:
    struct Entry {
        int failures = 0;
        int in_flight = 0;
        Clock::time_point last_failure;
        Clock::time_point blocked_until;
    };
    void make_room(Clock::time_point now);

    const Policy policy_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

// "Too many failed sign-ins; try again in 2 minutes." for a wait in seconds.
std::string throttled_message(int seconds);
inline constexpr const char* kBusySignInMessage =
    "Other sign-ins to this account are being checked; try again in a second.";

} // namespace plovani::domain
