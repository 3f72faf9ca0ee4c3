// The escaping of bytes quoted in messages: which bytes each mode keeps, and the \xNN form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/shown_bytes.hpp"

namespace {

using tandura::shown_bytes::escaped;
using tandura::shown_bytes::non_ascii;

// The two modes differ on bytes from 0x80: C3 AD stays as it is when kept and becomes the eight
// characters \xC3\xAD when escaped. Keeping does not ask for valid UTF-8, as the lone E9 shows.
TEST(shown_bytes, escapes_control_bytes_and_treats_bytes_from_0x80_as_the_mode_says) {
    struct example {
        std::string bytes;
        std::string with_non_ascii_kept;
        std::string with_non_ascii_escaped;
    };
    // Raw strings hold the backslash as a character, so R"(\x09)" is four characters and not a
    // tab. The NUL case passes its length, or the string would end after "x".
    const std::vector<example> cases = {
        {"IR64 ~ Ciherang", "IR64 ~ Ciherang", "IR64 ~ Ciherang"},
        {"a\tb\nc\rd", R"(a\x09b\x0Ac\x0Dd)", R"(a\x09b\x0Ac\x0Dd)"},
        {std::string("x\0y", 3), R"(x\x00y)", R"(x\x00y)"},
        {"\x1B[31m", R"(\x1B[31m)", R"(\x1B[31m)"},
        {"Pa\xC3\xADs", "Pa\xC3\xADs", R"(Pa\xC3\xADs)"},
        {"caf\xE9", "caf\xE9", R"(caf\xE9)"},
        {"\x7F", R"(\x7F)", "\x7F"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escaped(c.bytes, non_ascii::kept), c.with_non_ascii_kept) << c.bytes;
        EXPECT_EQ(escaped(c.bytes, non_ascii::escaped), c.with_non_ascii_escaped) << c.bytes;
    }
}

}  // namespace
