// Event frames waiting for a page to listen, bounded by their total size rather than their number.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>

namespace tandura::bridge {

// Serve mode holds what is sent before the page subscribes; a page that never does must not make the
// host hold without bound. Main thread only.
class held_frames {
public:
    explicit held_frames(std::size_t byte_limit) : m_limit(byte_limit) {}

    // Keeps `frame`, dropping the oldest frames until everything fits (a frame over the limit on its
    // own is dropped itself). Returns false when anything was dropped.
    bool push(std::string frame) {
        bool kept_all = true;
        if (frame.size() > m_limit) return false;
        while (!m_frames.empty() && m_bytes + frame.size() > m_limit) {
            m_bytes -= m_frames.front().size();
            m_frames.pop_front();
            kept_all = false;
        }
        m_bytes += frame.size();
        m_frames.push_back(std::move(frame));
        return kept_all;
    }

    // Everything held, oldest first; leaves nothing behind.
    std::deque<std::string> take() {
        m_bytes = 0;
        return std::exchange(m_frames, {});
    }

    [[nodiscard]] std::size_t bytes() const noexcept { return m_bytes; }

private:
    std::size_t m_limit;
    std::size_t m_bytes = 0;
    std::deque<std::string> m_frames;
};

}  // namespace tandura::bridge
