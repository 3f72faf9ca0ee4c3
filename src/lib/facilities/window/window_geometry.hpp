// The window's place and size kept across runs: its stored text, and fitting it onto the screen there is now.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "lib/facilities/window/window_place.hpp"

namespace tandura::facilities {

// The stored geometry made to fit `screen` (the monitor's work area): no smaller than the window's minimum,
// no larger than the screen unless the minimum is, and moved so that it lies on the screen, its top-left
// corner first when it cannot lie there whole. A screen since made smaller or a monitor since removed then
// never leaves the window out of reach. The decorations count: the frame, title bar included, fits the
// screen.
window_geometry fit_to_screen(const window_geometry& stored, const window_geometry& screen, int min_width,
                              int min_height);

std::string geometry_text(const window_geometry& geometry);
// Null for text that is not four integers with a positive width and height, then optionally the two
// non-negative sizes of the decorations (files kept before they were recorded have four).
std::optional<window_geometry> parse_geometry(std::string_view text);

// Null when the file is missing or does not hold a geometry: the window then opens at its default place.
std::optional<window_geometry> read_geometry(const std::filesystem::path& file);
status write_geometry(const std::filesystem::path& file, const window_geometry& geometry);

// The window's place kept in `file` between runs; a geometry that cannot be written is logged, not fatal.
window_place window_place_kept_in(const std::filesystem::path& file);

}  // namespace tandura::facilities
