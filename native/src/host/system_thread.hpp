#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace plovani {

// Runs `job` on a new thread with `stack_bytes` of stack, named `name`, and waits for it to
// end. 0 when the thread ran, else the system's error code for why it could not be started.
// Supplied by the platform layer.
int run_on_own_thread(std::size_t stack_bytes, std::string_view name,
                      const std::function<void()>& job);

} // namespace plovani
