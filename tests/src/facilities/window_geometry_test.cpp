// The window's kept geometry: fitted onto a screen that changed, and its stored text read back or refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/facilities/window/window_geometry.hpp"

namespace tandura::facilities {
namespace {

// Checks how a kept window geometry is fitted to the current screen, and how it travels through
// text and a file. A geometry holds position, content size and then the extra width and height of
// the decorations, which count as zero when left out. Fitting first settles a size between the
// minimum and the work area, then moves the window so that its frame stays inside. Reading gives
// no value for missing or damaged text, so a caller can tell that from a real geometry.
constexpr int k_min_width = 1024, k_min_height = 640;

struct fit_case {
    const char* what = "";
    window_geometry stored;
    window_geometry screen;
    window_geometry expected;
};

// Off the right edge, 2400 + 1400 passes 2560, so x becomes 2560 - 1400 = 1160; likewise y becomes
// 1440 - 900 = 540. With a 37-high title bar on a work area 1048 high, the content gets 1048 - 37
// = 1011. Where the screen is smaller than the minimum, the minimum wins and the window overhangs.
TEST(window_geometry, fits_the_stored_geometry_onto_the_current_screen_and_the_window_minimum) {
    const window_geometry wide{0, 0, 2560, 1440};
    const fit_case cases[] = {
        {"fits as it is", {100, 50, 1400, 900}, wide, {100, 50, 1400, 900}},
        {"below the minimum", {10, 10, 300, 200}, wide, {10, 10, k_min_width, k_min_height}},
        {"off the right and bottom edges", {2400, 1300, 1400, 900}, wide, {1160, 540, 1400, 900}},
        {"off the left and top edges", {-500, -80, 1400, 900}, wide, {0, 0, 1400, 900}},
        {"larger than a screen since made smaller", {0, 0, 2560, 1440}, {0, 0, 1366, 768}, {0, 0, 1366, 768}},
        {"on a second monitor since removed", {3000, 200, 1400, 900}, wide, {1160, 200, 1400, 900}},
        {"a work area that does not start at the origin",
         {0, 0, 1280, 800},
         {1920, 32, 1920, 1048},
         {1920, 32, 1280, 800}},
        {"a screen smaller than the minimum keeps the minimum at its corner",
         {400, 300, 1280, 800},
         {0, 0, 800, 600},
         {0, 0, k_min_width, k_min_height}},
        {"a title bar counts: the frame fits the work area, so the content is that much lower",
         {0, 0, 1920, 1048, 0, 37},
         {0, 32, 1920, 1048},
         {0, 32, 1920, 1011, 0, 37}},
        {"borders count across, and the minimum stays the content's",
         {0, 0, 900, 800, 10, 45},
         {0, 0, 1366, 768},
         {0, 0, k_min_width, 723, 10, 45}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fit_to_screen(c.stored, c.screen, k_min_width, k_min_height), c.expected) << c.what;
}

TEST(window_geometry, reads_back_what_it_wrote_and_refuses_damaged_text) {
    const window_geometry geometry{-40, 25, 1300, 820, 2, 37};
    EXPECT_EQ(parse_geometry(geometry_text(geometry)), geometry);
    // A file kept before the decorations were recorded.
    EXPECT_EQ(parse_geometry("-40 25 1300 820\n"), (window_geometry{-40, 25, 1300, 820}));
    // Only four or six numbers are accepted, with a positive size and no negative decorations. A
    // negative position is fine, as the -40 above shows. 99999999999 does not fit a 32-bit integer
    // and must be refused, not wrapped around.
    for (const char* bad :
         {"", "10 20 1280", "10 20 1280 800 5", "10 20 0 800", "10 20 1280 -800", "a b c d",
          "10 20 1280 800x", "99999999999 0 1280 800", "10 20 1280 800 0 -37", "10 20 1280 800 0 37 1"})
        EXPECT_EQ(parse_geometry(bad), std::nullopt) << '"' << bad << '"';

    const auto folder = std::filesystem::path(testing::TempDir()) / "tandura-window-geometry";
    std::filesystem::create_directories(folder);
    const auto file = folder / "window-geometry";
    // A file left by an earlier run would hide the missing-file case checked next.
    std::filesystem::remove(file);
    EXPECT_EQ(read_geometry(file), std::nullopt);
    ASSERT_TRUE(write_geometry(file, geometry).ok());
    EXPECT_EQ(read_geometry(file), geometry);
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read back.
    std::ofstream(file) << "not a geometry";
    EXPECT_EQ(read_geometry(file), std::nullopt);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tandura::facilities
