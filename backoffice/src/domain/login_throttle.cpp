/*
 * Keeps one entry per key: counts of failures and of running attempts, plus the last failure time
 * and the time until which the key must wait. All of it sits under one mutex, so concurrent
 * sign-ins for a key see one consistent entry. Each attempt is bracketed: begin either answers
 * with a wait or raises in_flight, and one of failed, succeeded or ended closes it. failed is
 * where the doubling wait is set. When the table reaches max_keys, make_room evicts idle keys
 * before a new key is admitted.
 */
#include "domain/login_throttle.hpp"

#include <algorithm>

namespace plovani::domain {

LoginThrottle::Wait LoginThrottle::begin(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        if (entries_.size() >= policy_.max_keys)
            make_room(now);
        // Still full of keys that are all waiting: the new key goes uncounted rather than
        // letting the table grow without bound.
        if (entries_.size() >= policy_.max_keys)
            return {};
        it = entries_.emplace(key, Entry{}).first;
    }
    Entry& e = it->second;
    // An entry idle past forget_after is reset in place, but not while an attempt on it is
    // running, since that attempt's failure still has to count.
    if (e.failures > 0 && e.in_flight == 0 && now - e.last_failure > policy_.forget_after)
        e = Entry{};
    if (e.blocked_until > now) {
        // Rounded up, so a client that waits the answer's seconds is let in.
        return {static_cast<int>(
                    std::chrono::ceil<std::chrono::seconds>(e.blocked_until - now).count()),
                false};
    }
    // Example with free_failures 3: two failures plus one running attempt make 3, so a further
    // concurrent attempt is answered busy instead of being let through.
    if (policy_.count_in_flight && e.in_flight > 0 &&
        e.failures + e.in_flight >= policy_.free_failures)
        return {1, true};
    ++e.in_flight;
    return {};
}

void LoginThrottle::failed(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    Entry& e = it->second;
    e.in_flight = std::max(0, e.in_flight - 1);
    ++e.failures;
    e.last_failure = now;
    // Example with free_failures 3: the first two failures give over ≤ 0 and no wait. The third
    // gives over 1 and first_wait, and the fourth doubles it once.
    const int over = e.failures - policy_.free_failures + 1;
    if (over <= 0)
        return;
    auto wait = policy_.first_wait;
    // Doubling stops once longest_wait is reached, so a long run of failures cannot make the
    // duration overflow.
    for (int i = 1; i < over && wait < policy_.longest_wait; ++i)
        wait *= 2;
    e.blocked_until = now + std::min(wait, policy_.longest_wait);
}

void LoginThrottle::succeeded(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

void LoginThrottle::ended(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    it->second.in_flight = std::max(0, it->second.in_flight - 1);
    // An entry with no failures exists only for its running attempts, so it is dropped when the
    // last of them ends.
    if (it->second.in_flight == 0 && it->second.failures == 0)
        entries_.erase(it);
}

size_t LoginThrottle::size() {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void LoginThrottle::make_room(Clock::time_point now) {
    // First the forgotten keys, then those that are not waiting now; never one being checked.
    std::erase_if(entries_, [&](const auto& kv) {
        return kv.second.in_flight == 0 && now - kv.second.last_failure > policy_.forget_after;
    });
    if (entries_.size() < policy_.max_keys)
        return;
    // Entries with a running attempt are kept, because failed and ended return without effect on a
    // key they cannot find.
    std::erase_if(entries_, [&](const auto& kv) {
        return kv.second.in_flight == 0 && kv.second.blocked_until <= now;
    });
}

std::string throttled_message(int seconds) {
    std::string wait;
    // Minutes round up: 60 seconds shows as "1 minute" and 61 as "2 minutes".
    if (seconds < 60) {
        wait = std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    } else {
        const int minutes = (seconds + 59) / 60;
        wait = std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
    }
    return "Too many failed sign-ins; try again in " + wait + ".";
}

} // namespace plovani::domain
