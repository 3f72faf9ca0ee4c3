// Splits a byte stream (the engine's standard input) into lines without copying them.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tandura::engine::transport {

class line_reader {
public:
    // `tail_padding`: bytes kept readable after every returned line, so a parser that reads ahead in blocks
    // can work on the line where it lies.
    line_reader(int fd, std::size_t max_line_bytes, std::size_t tail_padding);

    enum class kind { line, too_long, end };
    struct next_line {
        kind what = kind::end;
        std::string_view text;           // without the line feed (and without a carriage return before it)
        std::size_t readable_after = 0;  // readable bytes after `text`, at least `tail_padding`
    };

    // A line too long to hold is skipped up to its line feed and reported as `too_long`. The text stays valid
    // until the next call. A last line without a line feed is still returned.
    next_line next();

private:
    bool fill();  // false at end of input or on a read error
    void reserve(std::size_t wanted);

    int m_fd;
    std::size_t m_max;
    std::size_t m_padding;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_begin = 0;  // first byte of the next line
    std::size_t m_end = 0;    // end of the bytes read
    std::size_t m_scan = 0;   // bytes before this hold no line feed
    bool m_eof = false;
};

}  // namespace tandura::engine::transport
