// The window's place and size kept across runs: its stored text, and fitting it onto the screen there is now.
#include "lib/facilities/window/window_geometry.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

#include "lib/atomic_file.hpp"
#include "lib/log/host_log.hpp"

namespace tandura::facilities {
namespace {

// Along one axis: the length between the minimum and the screen's, then the start moved onto the screen.
std::pair<int, int> fit_axis(int start, int length, int screen_start, int screen_length, int minimum) {
    // The minimum is applied last and so wins over the screen: with a minimum of 800, a length of
    // 3000 becomes 1920 on a screen of 1920, but 800 on one of 600.
    const int fitted = std::max(minimum, std::min(length, screen_length));
    // The max with 0 keeps this from falling before `screen_start`, as std::clamp needs ordered
    // bounds. A length of 1000 on a screen of 1920 starting at 0 gives 920, so a start of 1500
    // moves to 920.
    const int last_start = screen_start + std::max(0, screen_length - fitted);
    return {std::clamp(start, screen_start, last_start), fitted};
}

}  // namespace

window_geometry fit_to_screen(const window_geometry& stored, const window_geometry& screen, int min_width,
                              int min_height) {
    const int frame_width = std::max(0, stored.frame_width);
    const int frame_height = std::max(0, stored.frame_height);
    // Fitted with the frame added to both length and minimum, and taken off again at the end: a
    // width of 1920 with a frame of 20 on a screen of 1920 is cut from 1940 to 1920 and returned
    // as 1900.
    const auto [x, outer_width] =
        fit_axis(stored.x, stored.width + frame_width, screen.x, screen.width, min_width + frame_width);
    const auto [y, outer_height] =
        fit_axis(stored.y, stored.height + frame_height, screen.y, screen.height, min_height + frame_height);
    return {x, y, outer_width - frame_width, outer_height - frame_height, frame_width, frame_height};
}

// The order of the numbers must stay the one parse_geometry reads.
std::string geometry_text(const window_geometry& geometry) {
    return std::to_string(geometry.x) + ' ' + std::to_string(geometry.y) + ' ' +
           std::to_string(geometry.width) + ' ' + std::to_string(geometry.height) + ' ' +
           std::to_string(geometry.frame_width) + ' ' + std::to_string(geometry.frame_height) + '\n';
}

std::optional<window_geometry> parse_geometry(std::string_view text) {
    std::array<int, 6> values{};
    std::size_t read = 0;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int& value : values) {
        while (at < end && *at == ' ') ++at;
        // Text that ends after four numbers is complete and leaves both frame sizes at 0; ending
        // after five falls through to from_chars, which fails.
        if (read == 4 && (at == end || *at == '\n')) break;
        // from_chars skips no blanks itself, hence the loop above, and reports a number too large
        // for int as a problem, so such text is refused too.
        const auto [next, problem] = std::from_chars(at, end, value);
        if (problem != std::errc{}) return std::nullopt;
        at = next;
        ++read;
    }
    while (at < end && (*at == ' ' || *at == '\n')) ++at;
    // Anything left over refuses the whole text. The position may be negative, as it can be on a
    // monitor left of or above the main one.
    if (at != end || values[2] <= 0 || values[3] <= 0 || values[4] < 0 || values[5] < 0) return std::nullopt;
    return window_geometry{values[0], values[1], values[2], values[3], values[4], values[5]};
}

std::optional<window_geometry> read_geometry(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file gives empty text, which parse_geometry refuses like any other malformed
    // content.
    return parse_geometry(text.str());
}

status write_geometry(const std::filesystem::path& file, const window_geometry& geometry) {
    return replace_file_with(file, geometry_text(geometry));
}

window_place window_place_kept_in(const std::filesystem::path& file) {
    // Both lambdas hold their own copy of the path, since they are called after this function has
    // returned.
    return {[file] { return read_geometry(file); }, fit_to_screen,
            [file](const window_geometry& geometry) {
                if (auto saved = write_geometry(file, geometry); !saved)
                    log::warning("window",
                                 "the window's size and place were not kept: " + saved.failure().message);
            }};
}

}  // namespace tandura::facilities
