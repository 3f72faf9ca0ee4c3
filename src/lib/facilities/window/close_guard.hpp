// Decides what a window-manager close does: ask the page, or close at once.
#pragma once

#include <chrono>

#include "lib/facilities/event/event_hub.hpp"

namespace tandura::facilities {

// The page gets this long to answer a close request with `destroy` before the window closes anyway.
inline constexpr std::chrono::milliseconds k_close_fallback{5000};

// A page that listens to the close-requested event owns the close (it stops the engine first);
// a page that never answers — hung, crashed or gone — must not make the window impossible to close.
class close_guard {
public:
    explicit close_guard(event_hub& hub) : m_hub(hub) {}

    enum class outcome {
        close_now,      // nobody listens: let the window close
        asked_page,     // cancelled and forwarded; arm the fallback timer now
        already_asked,  // a request is pending: cancelled, the timer is running already
    };
    outcome on_close_request();
    // The fallback timer fired: true when the window must be destroyed now.
    bool on_fallback_expired();
    // The page was replaced or its process died: its listeners are dead. True when a close was
    // pending and the window must be destroyed now.
    bool on_page_gone();
    [[nodiscard]] bool pending() const { return m_pending; }

private:
    event_hub& m_hub;
    bool m_pending = false;
};

}  // namespace tandura::facilities
