// Process signals the host answers: a request to stop, and the broken pipe a departed child would raise.
#pragma once

#include <functional>

namespace tandura::platform {

// Runs `stop` on the main loop for each SIGTERM or SIGINT. Main thread, once.
void on_stop_signal(std::function<void()> stop);

// A child that closes its pipe must fail the write, not end the host.
void ignore_broken_pipes();

}  // namespace tandura::platform
