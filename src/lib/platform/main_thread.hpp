// The one way to reach the main (UI) thread, and the main loop itself.
#pragma once

#include <chrono>
#include <functional>

namespace tandura::platform {

// Runs `task` on the main loop, after every task posted before it. Callable from any thread.
void post(std::function<void()> task);

// Runs the main loop until quit_main_loop(); tasks posted before the call run inside it.
void run_main_loop();
// Callable from any thread; the loop returns after the current task.
void quit_main_loop();
// Main thread: quits after `delay`, so answers already on their way (HTTP responses) are written first.
void quit_main_loop_after(std::chrono::milliseconds delay);

}  // namespace tandura::platform
