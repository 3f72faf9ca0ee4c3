// Whole-line writes with retry on partial writes and interrupts.
#include "line_writer.hpp"

#include <unistd.h>

#include <cerrno>

namespace tandura::engine::transport {

bool line_writer::write_line(std::string line) {
    line.push_back('\n');
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t wrote = ::write(m_fd, line.data() + done, line.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace tandura::engine::transport
