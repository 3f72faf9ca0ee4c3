// Line splitting over a file descriptor with a growing buffer.
#include "line_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tandura::engine::transport {
namespace {
// Reads the descriptor in chunks into one buffer and hands out lines as views into it. The offsets
// keep the order `m_begin` <= `m_scan` <= `m_end`, and at least `m_padding` allocated bytes lie
// beyond `m_end`. `next` looks for a line feed and calls `fill` when there is none; `fill` calls
// `reserve`, which may move or replace the buffer and so ends the life of earlier views.
constexpr std::size_t read_chunk = 1U << 16U;
}

line_reader::line_reader(int fd, std::size_t max_line_bytes, std::size_t tail_padding)
    : m_fd(fd), m_max(max_line_bytes), m_padding(tail_padding) {
    reserve(read_chunk);
}

void line_reader::reserve(std::size_t wanted) {
    // Keep the unread bytes at the front, then make room for `wanted` more plus the padding.
    if (m_begin > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_scan -= m_begin;
        m_begin = 0;
    }
    const std::size_t needed = m_end + wanted + m_padding;
    if (needed <= m_capacity) return;
    // At least doubling keeps the number of copies small while a long line grows.
    const std::size_t capacity = std::max(needed, m_capacity * 2);
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_end > 0) std::memcpy(bigger.get(), m_buffer.get(), m_end);
    m_buffer = std::move(bigger);
    m_capacity = capacity;
}

bool line_reader::fill() {
    if (m_eof) return false;
    // Ensures that the read below asks for at least a full chunk, so a result of 0 means end of
    // input and not a request for nothing.
    if (m_capacity - m_end < read_chunk + m_padding) reserve(read_chunk);
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buffer.get() + m_end, m_capacity - m_end - m_padding);
        if (got > 0) {
            m_end += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        // End of input and read errors are both final: later calls return false without reading.
        m_eof = true;
        return false;
    }
}

line_reader::next_line line_reader::next() {
    bool skipping = false;
    for (;;) {
        // Computed anew each round because `fill` may have moved the buffer. The search resumes at
        // `m_scan`, so bytes already searched are not searched again.
        const char* start = m_buffer.get() + m_scan;
        const void* feed = std::memchr(start, '\n', m_end - m_scan);
        if (feed != nullptr) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(feed) - m_buffer.get());
            const std::size_t begin = m_begin;
            m_begin = at + 1;
            m_scan = m_begin;
            // After skipping, `begin` is not the start of the line, so even a short remainder is
            // reported as too long. The limit counts a carriage return: with a maximum of 10, ten
            // characters plus "\r" are too long.
            if (skipping || at - begin > m_max) return {kind::too_long, {}, 0};
            std::size_t length = at - begin;
            if (length > 0 && m_buffer[begin + length - 1] == '\r') --length;
            return {kind::line, {m_buffer.get() + begin, length}, m_capacity - (begin + length)};
        }
        m_scan = m_end;
        if (m_end - m_begin > m_max) {
            // Drop what we hold of the oversized line and read on to its end.
            skipping = true;
            // Gives the held bytes up for reuse by `reserve`, so an endless line does not make the
            // buffer grow with it.
            m_begin = m_end;
        }
        if (!fill()) {
            if (skipping) {
                m_begin = m_scan = m_end;
                return {kind::too_long, {}, 0};
            }
            // The last line has no line feed. It holds at least one byte here, so the carriage
            // return test needs no length check, and the limit was already tested above.
            if (m_end > m_begin) {
                const std::size_t begin = m_begin;
                std::size_t length = m_end - begin;
                if (m_buffer[begin + length - 1] == '\r') --length;
                m_begin = m_scan = m_end;
                return {kind::line, {m_buffer.get() + begin, length}, m_capacity - (begin + length)};
            }
            return {kind::end, {}, 0};
        }
    }
}

}  // namespace tandura::engine::transport
