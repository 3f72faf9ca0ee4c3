// Running work on the thread of the main loop, from any thread: the platform's loop does it, main.cpp
// installs it before any facility runs.
#pragma once

#include <chrono>
#include <functional>

namespace tandura::facilities {

struct ui_thread {
    std::function<void(std::function<void()> task)> post;
    std::function<void(std::chrono::milliseconds delay, std::function<void()> task)> post_after;
};

void use_ui_thread(ui_thread thread);

// Runs `task` on the main loop, after what is already queued there.
void post(std::function<void()> task);
// Runs `task` on the main loop once `delay` has passed.
void post_after(std::chrono::milliseconds delay, std::function<void()> task);

}  // namespace tandura::facilities
