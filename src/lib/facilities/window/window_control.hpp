// What the window commands need from whichever transport runs: the GTK window, or none in serve mode.
#pragma once

#include <optional>
#include <string>

namespace tandura::facilities {

inline constexpr const char* k_main_window_label = "main";

struct window_facts {
    std::string title;
    int inner_x = 0, inner_y = 0, inner_width = 0, inner_height = 0;  // logical pixels
    int outer_x = 0, outer_y = 0, outer_width = 0, outer_height = 0;
    double scale_factor = 1.0;
    bool maximized = false, minimized = false, fullscreen = false, focused = false, visible = false;
    bool decorated = true, resizable = true;
    std::string theme;  // "light", "dark" or empty when unknown
};

class window_control {
public:
    virtual ~window_control() = default;
    // Empty when there is no window (serve mode).
    [[nodiscard]] virtual std::optional<window_facts> facts() const = 0;
    // Ends the event loop and with it the process; never asks the page.
    virtual void destroy() = 0;
    // False when there is no window to act on.
    virtual bool toggle_maximize() = 0;
};

}  // namespace tandura::facilities
