// What the window needs of the facilities to come back where the breeder left it: the geometry, and who keeps
// it.
#pragma once

#include <functional>
#include <optional>

namespace tandura::facilities {

// The window's content size at the frame's top-left corner; `frame_width` and `frame_height` are what the
// window manager's decorations (title bar, borders) add to that size, zero when there are none.
struct window_geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int frame_width = 0;
    int frame_height = 0;
    bool operator==(const window_geometry&) const = default;
};

// Any member may be empty: the window then opens at its default place, or keeps nothing on close.
struct window_place {
    // The geometry the last run left; null when none was kept.
    std::function<std::optional<window_geometry>()> stored;
    // `stored` made to fit `screen`, the work area of the monitor it is on, with the window's minimum size.
    std::function<window_geometry(const window_geometry& stored, const window_geometry& screen, int min_width,
                                  int min_height)>
        fit;
    // Called with the window's geometry as it closes.
    std::function<void(const window_geometry&)> keep;
};

}  // namespace tandura::facilities
