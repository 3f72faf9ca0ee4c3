// Reads 64 KiB at a time through htslib's BGZF layer, which takes plain text as well as gzip and bgzip.
#include "text_lines.hpp"

namespace tandura::import {
namespace {

// Cuts decompressed text into lines that may span chunks. next searches the buffered chunk from
// m_at for a line feed and calls refill once the chunk is used up, so a long line is pieced
// together in the caller's string. What is held stays within one chunk and the line bound.
constexpr std::size_t chunk_bytes = std::size_t{64} << 10;

}  // namespace

std::unique_ptr<text_lines> text_lines::open(const std::string& path, std::size_t max_line_bytes) {
    BGZF* stream = bgzf_open(path.c_str(), "r");
    if (stream == nullptr) return nullptr;
    return std::unique_ptr<text_lines>(new text_lines(stream, max_line_bytes));
}

text_lines::~text_lines() {
    bgzf_close(m_stream);
}

std::uint64_t text_lines::file_offset() const noexcept {
    // A BGZF virtual offset keeps the block's place in the compressed file above its low 16 bits,
    // which are the place within the block.
    return static_cast<std::uint64_t>(bgzf_tell(m_stream) >> 16);
}

bool text_lines::refill() {
    m_buffer.resize(chunk_bytes);
    const ssize_t got = bgzf_read(m_stream, m_buffer.data(), m_buffer.size());
    if (got < 0) m_damaged = true;
    m_buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    m_at = 0;
    return got > 0;
}

text_lines::outcome text_lines::next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (m_at >= m_buffer.size() && !refill()) {
            if (m_damaged) return outcome::damaged;
            // Text after the last line feed still counts as a line: "a\nb" gives a, then b, then
            // end.
            if (!any) return outcome::end;
            ++m_number;
            return outcome::line;
        }
        any = true;
        const std::size_t end = m_buffer.find('\n', m_at);
        const std::size_t stop = end == std::string::npos ? m_buffer.size() : end;
        if (line.size() + (stop - m_at) > m_max) {
            line.append(m_buffer, m_at, m_max - line.size());
            ++m_number;
            return outcome::too_long;
        }
        line.append(m_buffer, m_at, stop - m_at);
        m_at = stop;
        if (end == std::string::npos) continue;
        ++m_at;
        // Done on the joined line, so a CR that ended the previous chunk is removed too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++m_number;
        return outcome::line;
    }
}

}  // namespace tandura::import
