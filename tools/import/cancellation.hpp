// Cancelling an import with SIGINT or SIGTERM: the signals are taken by one thread of their own, which can
// act at once even while the trainer computes.
#pragma once

#include <functional>

namespace tandura::import {

// Blocks SIGINT and SIGTERM in the calling thread (and so in every thread it starts later) and starts the
// thread that waits for them; on the first it calls `on_signal` with the signal's number. Call before any
// other thread exists.
void handle_cancel_signals(std::function<void(int signal)> on_signal);

}  // namespace tandura::import
