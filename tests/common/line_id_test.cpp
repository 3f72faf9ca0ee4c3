// The one line-id rule the engine and the importer share: its length bound and the characters it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/line_id.hpp"

namespace {

// `problem` returns null for an id it takes and otherwise a phrase that completes a message. The
// bound counts bytes, so an accented letter uses two of the 128.
TEST(line_id, takes_ids_up_to_128_bytes_of_text_and_names_what_is_wrong_otherwise) {
    const std::vector<std::string> taken = {
        "IR64", "GID_000001", "Ciherang-Sub1", "Pokkali (IRGC 108921)", "Ñipa-ñ", std::string(128, 'x')};
    for (const auto& id : taken) EXPECT_EQ(tandura::line_id::problem(id), nullptr) << id;
    struct refused {
        std::string id;
        std::string reason;
    };
    // The NUL case gives its length explicitly, as a plain literal would end at the NUL and test
    // just "L". In "Pa\xEDs" the byte 0xED opens a longer UTF-8 sequence that "s" cannot continue.
    const std::vector<refused> cases = {
        {"", "is empty"},
        {std::string(129, 'x'), "is longer than 128 bytes"},
        {std::string("L\0", 2), "holds a control character"},
        {"L01\r", "holds a control character"},
        {"L01\nL02", "holds a control character"},
        {"L\t01", "holds a control character"},
        {"L\x7F", "holds a control character"},
        {"Pa\xEDs", "is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        const char* problem = tandura::line_id::problem(c.id);
        ASSERT_NE(problem, nullptr) << c.id;
        // `reason` is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(problem, c.reason);
    }
}

}  // namespace
