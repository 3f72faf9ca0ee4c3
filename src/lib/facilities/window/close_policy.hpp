// What the window asks when the window manager would close it: the window facility answers (close_guard),
// the platform's window acts on the answer.
#pragma once

#include <chrono>

namespace tandura::facilities {

// The page gets this long to answer a close request with `destroy` before the window closes anyway.
inline constexpr std::chrono::milliseconds k_close_fallback{5000};

class close_policy {
public:
    close_policy() = default;
    close_policy(const close_policy&) = delete;
    close_policy& operator=(const close_policy&) = delete;
    close_policy(close_policy&&) = delete;
    close_policy& operator=(close_policy&&) = delete;
    virtual ~close_policy() = default;

    enum class outcome {
        close_now,      // nobody listens: let the window close
        asked_page,     // cancelled and forwarded; arm the fallback timer now
        already_asked,  // a request is pending: cancelled, the timer is running already
    };
    virtual outcome on_close_request() = 0;
    // The fallback timer fired: true when the window must be destroyed now.
    virtual bool on_fallback_expired() = 0;
    // The page was replaced or its process died: its listeners are dead. True when a close was pending and
    // the window must be destroyed now.
    virtual bool on_page_gone() = 0;
};

}  // namespace tandura::facilities
