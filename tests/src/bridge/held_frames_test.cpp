// Held event frames: bounded by bytes, oldest dropped first, nothing reordered.
#include "lib/bridge/held_frames.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tandura::bridge {
namespace {

std::vector<std::string> all(held_frames& held) {
    const auto taken = held.take();
    return {taken.begin(), taken.end()};
}

TEST(held_frames, keeps_frames_in_order_within_the_byte_limit) {
    held_frames held(10);
    EXPECT_TRUE(held.push("aaa"));
    EXPECT_TRUE(held.push("bbb"));
    EXPECT_TRUE(held.push("cccc"));
    EXPECT_EQ(held.bytes(), 10u);
    EXPECT_EQ(all(held), (std::vector<std::string>{"aaa", "bbb", "cccc"}));
    EXPECT_EQ(held.bytes(), 0u);
}

// Sixty 8 MiB emits used to be held whole because only their number was limited.
TEST(held_frames, drops_the_oldest_frames_to_stay_within_the_limit) {
    held_frames held(10);
    for (const char* frame : {"aaaa", "bbbb", "cccc", "dd"}) held.push(frame);
    EXPECT_LE(held.bytes(), 10u);
    EXPECT_EQ(all(held), (std::vector<std::string>{"bbbb", "cccc", "dd"}));

    for (const char* frame : {"aaaa", "bbbb"}) held.push(frame);
    EXPECT_FALSE(held.push("0123456789"));   // makes room by dropping everything older
    EXPECT_FALSE(held.push("0123456789a"));  // larger than the limit on its own: not held
    EXPECT_EQ(all(held), (std::vector<std::string>{"0123456789"}));
}

}  // namespace
}  // namespace tandura::bridge
