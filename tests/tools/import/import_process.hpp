// Runs tandura-import as a child process, as the app will: its stdout and stderr read through pipes, its
// progress lines one at a time, signals sent to it, its exit status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tandura::testing {

class import_process {
public:
    explicit import_process(const std::vector<std::string>& arguments);
    ~import_process();
    import_process(const import_process&) = delete;
    import_process& operator=(const import_process&) = delete;

    // The next stderr line, without its line feed; nothing at the end of output or after `timeout`.
    std::optional<std::string> next_progress_line(
        std::chrono::milliseconds timeout = std::chrono::seconds(60));
    void send(int signal);
    // Reads both pipes to their end, then reaps: the exit code, or 128 + the signal that ended it.
    int wait();

    [[nodiscard]] const std::string& output() const noexcept { return m_stdout; }
    // Every stderr line not yet taken by next_progress_line, once wait() returned.
    [[nodiscard]] std::vector<std::string> remaining_progress_lines() const;

private:
    bool pump(std::chrono::milliseconds timeout);

    pid_t m_pid = -1;
    int m_stdout_fd = -1;
    int m_stderr_fd = -1;
    std::string m_stdout;
    std::string m_stderr;
    int m_status = -1;
};

struct finished_import {
    int exit_code = -1;
    std::string output;
    std::vector<std::string> progress;  // stderr lines
};

finished_import run_import(const std::vector<std::string>& arguments);

}  // namespace tandura::testing
