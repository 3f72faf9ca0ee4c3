// sigwait in a dedicated thread rather than a handler: the reaction may lock, remove files and write.
#include "cancellation.hpp"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace tandura::import {

void handle_cancel_signals(std::function<void(int signal)> on_signal) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, on_signal = std::move(on_signal)] {
        int received = 0;
        if (sigwait(&signals, &received) == 0) on_signal(received);
    }).detach();
}

}  // namespace tandura::import
