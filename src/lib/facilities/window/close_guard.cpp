// Close-request decisions, kept free of GTK so they can be tested without a display.
#include "lib/facilities/window/close_guard.hpp"

namespace tandura::facilities {

close_guard::outcome close_guard::on_close_request() {
    if (m_pending) return outcome::already_asked;
    if (m_hub.emit(k_close_requested_event, nullptr) == 0) return outcome::close_now;
    m_pending = true;
    return outcome::asked_page;
}

bool close_guard::on_fallback_expired() {
    return m_pending;
}

bool close_guard::on_page_gone() {
    m_hub.clear();
    return m_pending;
}

}  // namespace tandura::facilities
