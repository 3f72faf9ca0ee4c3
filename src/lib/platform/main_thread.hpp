// The one way to reach the main (UI) thread, and the main loop itself.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace tandura::platform {

// Runs `task` on the main loop, after every task posted before it. Callable from any thread.
void post(std::function<void()> task);
// Main thread: runs `task` on the main loop once `delay` has passed.
void post_after(std::chrono::milliseconds delay, std::function<void()> task);

// Runs the main loop until quit_main_loop(), or until `limit` has passed; tasks posted before the call
// run inside it.
void run_main_loop(std::optional<std::chrono::milliseconds> limit = std::nullopt);
// Turns the main loop until `done()` holds or `limit` has passed; returns whether it held. For waits
// outside run_main_loop(), such as tests.
bool run_main_loop_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
// Callable from any thread; the loop returns after the current task.
void quit_main_loop();
// Main thread: quits after `delay`, so answers already on their way (HTTP responses) are written first.
void quit_main_loop_after(std::chrono::milliseconds delay);

}  // namespace tandura::platform
