// Decides what a window-manager close does: ask the page, or close at once.
#pragma once

#include "lib/facilities/event/event_hub.hpp"
#include "lib/facilities/window/close_policy.hpp"

namespace tandura::facilities {

// A page that listens to the close-requested event owns the close (it stops the engine first);
// a page that never answers — hung, crashed or gone — must not make the window impossible to close.
class close_guard final : public close_policy {
public:
    explicit close_guard(event_hub& hub) : m_hub(hub) {}

    outcome on_close_request() override;
    bool on_fallback_expired() override;
    bool on_page_gone() override;

    [[nodiscard]] bool pending() const { return m_pending; }

private:
    event_hub& m_hub;
    bool m_pending = false;
};

}  // namespace tandura::facilities
