// Line framing of the engine's standard input: terminators, oversized lines, a last line without a line feed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "transport/line_reader.hpp"

namespace tandura::test {
namespace {

using engine::transport::line_reader;

TEST(line_reader, splits_lines_skips_oversized_ones_and_keeps_the_padding_readable) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string input =
        "a\r\nbb\n\n" + std::string(300, 'x') + "\n" + std::string(250'000, 'y') + "\nlast";
    // The input is over 250,000 bytes, more than a pipe holds by default, so writing it before
    // reading would block forever. The thread closes the write end, which gives the reader its end
    // of input.
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < input.size())
            done += static_cast<std::size_t>(
                ::write(fds[1], input.data() + done, std::min<std::size_t>(4096, input.size() - done)));
        ::close(fds[1]);
    });
    line_reader reader(fds[0], 200, 64);
    std::vector<std::pair<line_reader::kind, std::string>> seen;
    for (;;) {
        const line_reader::next_line next = reader.next();
        if (next.what == line_reader::kind::line) {
            EXPECT_GE(next.readable_after, 64U);
        }
        // Copies the text so that the record does not depend on later calls to next(). The end
        // entry is stored too, before the loop breaks.
        seen.emplace_back(next.what, std::string(next.text));
        if (next.what == line_reader::kind::end) break;
    }
    writer.join();
    ::close(fds[0]);
    using k = line_reader::kind;
    // Each oversized line, 300 or 250,000 bytes, yields one too_long entry with empty text, and
    // framing resumes at the following line.
    const std::vector<std::pair<k, std::string>> expected{
        {k::line, "a"},    {k::line, "bb"},   {k::line, ""}, {k::too_long, ""},
        {k::too_long, ""}, {k::line, "last"}, {k::end, ""}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace tandura::test
