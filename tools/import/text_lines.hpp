// Lines of a plain, gzip or bgzip text file, one at a time and each within a length bound, so neither a
// file without line ends nor a small archive of one endless line is ever held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <htslib/bgzf.h>

namespace tandura::import {

class text_lines {
public:
    enum class outcome { line, end, too_long, damaged };

    // Nothing when the file cannot be opened.
    static std::unique_ptr<text_lines> open(const std::string& path, std::size_t max_line_bytes);
    ~text_lines();
    text_lines(const text_lines&) = delete;
    text_lines& operator=(const text_lines&) = delete;
    text_lines(text_lines&&) = delete;
    text_lines& operator=(text_lines&&) = delete;

    // The next line without its line end (LF or CRLF). On too_long, `line` holds the line's start.
    outcome next(std::string& line);
    // 1-based number of the line last given.
    [[nodiscard]] std::size_t number() const noexcept { return m_number; }
    // How far into the file (compressed bytes) the reading is, for progress.
    [[nodiscard]] std::uint64_t file_offset() const noexcept;

private:
    text_lines(BGZF* stream, std::size_t max_line_bytes) : m_stream(stream), m_max(max_line_bytes) {}
    bool refill();

    BGZF* m_stream = nullptr;
    std::size_t m_max = 0;
    std::string m_buffer;
    std::size_t m_at = 0;
    std::size_t m_number = 0;
    bool m_damaged = false;
};

}  // namespace tandura::import
