// fork/exec with two pipes and poll, so neither stream can fill and stall the child.
#include "import_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

namespace tandura::testing {

// Starts the importer with its stdout and stderr on pipes and collects both in memory until the
// child has ended. Reading goes through a single poll step that serves both pipes, whichever one
// the caller is waiting for. Callers may take stderr lines while the child runs, then call wait,
// which drains the pipes before it reaps; the collected output is complete only after that. A
// descriptor of -1 marks a closed stream and a negative status a child not yet reaped.
import_process::import_process(const std::vector<std::string>& arguments) {
    int out[2];
    int err[2];
    // Close-on-exec drops the original pipe ends in the child, while the copies made by dup2 stay
    // open. A write end left open anywhere would keep the reader from seeing the end of the
    // stream.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<char*> argv;
    const std::string program = TANDURA_TEST_IMPORT;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    m_stdout_fd = out[0];
    m_stderr_fd = err[0];
}

import_process::~import_process() {
    // A child not yet reaped is killed first, so the wait that follows doesn't depend on it
    // finishing by itself.
    if (m_pid > 0 && m_status < 0) {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    for (const int fd : {m_stdout_fd, m_stderr_fd})
        if (fd >= 0) ::close(fd);
}

bool import_process::pump(std::chrono::milliseconds timeout) {
    // poll ignores negative descriptors, so a stream that has closed can keep its slot.
    std::array<pollfd, 2> fds{{{m_stdout_fd, POLLIN, 0}, {m_stderr_fd, POLLIN, 0}}};
    if (m_stdout_fd < 0 && m_stderr_fd < 0) return false;
    if (::poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) <= 0) return false;
    char buffer[65536];
    for (auto& p : fds) {
        if (p.fd < 0 || (p.revents & (POLLIN | POLLHUP)) == 0) continue;
        const ssize_t got = ::read(p.fd, buffer, sizeof buffer);
        int& fd = p.fd == m_stdout_fd ? m_stdout_fd : m_stderr_fd;
        if (got <= 0) {
            ::close(fd);
            fd = -1;
            continue;
        }
        (&fd == &m_stdout_fd ? m_stdout : m_stderr).append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

std::optional<std::string> import_process::next_progress_line(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const auto end = m_stderr.find('\n'); end != std::string::npos) {
            std::string line = m_stderr.substr(0, end);
            m_stderr.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Time left is worked out afresh each round, since a pump may have brought only stdout.
        // Text after the last line feed is not returned, even at the end of the stream.
        if (left.count() <= 0 || m_stderr_fd < 0 || !pump(left)) return std::nullopt;
    }
}

void import_process::send(int signal) {
    if (m_pid > 0) ::kill(m_pid, signal);
}

int import_process::wait() {
    while (m_stdout_fd >= 0 || m_stderr_fd >= 0) pump(std::chrono::seconds(600));
    // Reaps once; a later call reuses the stored status. A child ended by signal 9 gives 137.
    if (m_status < 0 && m_pid > 0) ::waitpid(m_pid, &m_status, 0);
    if (WIFEXITED(m_status)) return WEXITSTATUS(m_status);
    if (WIFSIGNALED(m_status)) return 128 + WTERMSIG(m_status);
    return -1;
}

std::vector<std::string> import_process::remaining_progress_lines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = m_stderr.find('\n'); end != std::string::npos; end = m_stderr.find('\n', start)) {
        lines.push_back(m_stderr.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

finished_import run_import(const std::vector<std::string>& arguments) {
    import_process child(arguments);
    finished_import out;
    out.exit_code = child.wait();
    out.output = child.output();
    out.progress = child.remaining_progress_lines();
    return out;
}

}  // namespace tandura::testing
