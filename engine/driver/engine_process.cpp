// Child-process plumbing for driving the engine: fork, exec, pipes, poll with a deadline.
#include "engine_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace tandura::engine::driver {

// Starts the child with its stdin and stdout on two pipes, then exchanges lines with it and
// finally collects its exit status. Output is gathered in m_pending, which carries unread bytes
// from one `read_line` to the next. Closing stdin is the request to finish, so `send` must come
// before `close_input` or `wait_exit`. The destructor does the same shutdown with a shorter limit
// if nobody has reaped the child.
engine_process::engine_process(const std::string& executable, const std::string& bundle_dir) {
    // With SIGPIPE ignored, writing to a dead child fails with an error that `send` turns into an
    // exception, instead of ending this process. The setting is process-wide.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    // Close-on-exec drops the child's original pipe ends at exec, while the dup2 copies stay open.
    // Were the child to keep a write end of its own stdin, it would never see end of input.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        if (bundle_dir.empty()) {
            ::unsetenv("TANDURA_BUNDLE_DIR");
        } else {
            ::setenv("TANDURA_BUNDLE_DIR", bundle_dir.c_str(), 1);
        }
        ::execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    m_stdout = out[0];
}

engine_process::~engine_process() {
    close_input();
    if (!m_reaped && m_pid > 0) {
        if (wait_exit(std::chrono::seconds(5)) == -1 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    if (m_stdout >= 0) ::close(m_stdout);
}

void engine_process::send(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(m_stdin, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("engine stdin closed");
        }
        done += static_cast<std::size_t>(wrote);
    }
}

std::optional<std::string> engine_process::read_line(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered lines are served before the clock is checked, so one read that brings in
        // several lines satisfies several calls, even with a zero timeout.
        if (const auto feed = m_pending.find('\n'); feed != std::string::npos) {
            std::string line = m_pending.substr(0, feed);
            m_pending.erase(0, feed + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd fd{m_stdout, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buffer[65536];
        const ssize_t got = ::read(m_stdout, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // At end of output an unterminated last line stays in m_pending and is not returned.
        if (got <= 0) return std::nullopt;
        m_pending.append(buffer, static_cast<std::size_t>(got));
    }
}

void engine_process::close_input() {
    if (m_stdin >= 0) {
        ::close(m_stdin);
        // The -1 makes repeated calls harmless; otherwise a second close could hit an unrelated
        // descriptor that reused the number.
        m_stdin = -1;
    }
}

int engine_process::wait_exit(std::chrono::milliseconds timeout) {
    close_input();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_reaped = true;
            // A death by signal is reported the way shells do: signal 11 gives 139. A failed exec
            // shows up as 127.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        ::usleep(5000);
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_reaped = true;
    return -1;
}

}  // namespace tandura::engine::driver
