// Stands in for the window from start-up on: the commands are registered before the window exists,
// and in serve mode it never does.
#pragma once

#include <functional>
#include <utility>

#include "lib/facilities/window/window_control.hpp"

namespace tandura::facilities {

class window_slot final : public window_control {
public:
    // `end_without_window` runs for `destroy` while no window is attached (serve mode: end the process).
    explicit window_slot(std::function<void()> end_without_window) : m_end(std::move(end_without_window)) {}

    void attach(window_control* window) { m_window = window; }

    [[nodiscard]] std::optional<window_facts> facts() const override {
        return m_window != nullptr ? m_window->facts() : std::nullopt;
    }
    void destroy() override {
        if (m_window != nullptr) {
            m_window->destroy();
        } else if (m_end) {
            m_end();
        }
    }
    bool toggle_maximize() override { return m_window != nullptr && m_window->toggle_maximize(); }

private:
    window_control* m_window = nullptr;
    std::function<void()> m_end;
};

}  // namespace tandura::facilities
