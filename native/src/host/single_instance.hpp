#pragma once
// One running copy of the program per web-view data folder: a start either becomes the copy that
// owns the folder or asks the running copy to bring its window forward and leaves.

#include <functional>
#include <string_view>

namespace plovani {

// What a later start sends over the running copy's local socket, and the answer it waits for.
inline constexpr std::string_view kPresentRequest = "present\n";
inline constexpr std::string_view kPresentedAnswer = "presented\n";

struct InstanceSteps {
    std::function<bool()> claim;          // take the folder's lock; true once this process holds it
    std::function<bool()> ask_to_present; // true when the running copy answered that it did
    std::function<bool()> wait_a_little;  // pause before trying again; false once time is up
};

enum class InstanceRole {
    owner,      // this process holds the folder and opens the window
    presented,  // the running copy brought its window forward; this start ends
    unanswered, // another copy holds the folder but never answered
};

// Tries until one step succeeds: a copy that is closing releases the lock without answering,
// and one that is still starting answers only once its event loop runs.
InstanceRole settle_instance(const InstanceSteps& steps);

} // namespace plovani
