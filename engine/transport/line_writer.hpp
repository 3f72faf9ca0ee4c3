// Writes whole lines to a file descriptor (the engine's standard output), each in one go and unbuffered, so
// the reader sees every response as soon as it is complete.
#pragma once

#include <string>

namespace tandura::engine::transport {

class line_writer {
public:
    explicit line_writer(int fd) : m_fd(fd) {}
    // Appends the line feed itself. False when the reader has gone (or any other write failure).
    bool write_line(std::string line);

private:
    int m_fd;
};

}  // namespace tandura::engine::transport
