// Runs the engine executable as a child process and talks to it line by line, as the host does: for tests,
// the validation tool and the benchmarks (the engine itself never uses it).
#pragma once

#include <sys/types.h>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tandura::engine::driver {

class engine_process {
public:
    // `bundle_dir` goes to the child as TANDURA_BUNDLE_DIR; when empty the engine finds its installed bundle.
    engine_process(const std::string& executable, const std::string& bundle_dir);
    ~engine_process();
    engine_process(const engine_process&) = delete;
    engine_process& operator=(const engine_process&) = delete;
    engine_process(engine_process&&) = delete;
    engine_process& operator=(engine_process&&) = delete;

    [[nodiscard]] pid_t pid() const noexcept { return m_pid; }
    void send(std::string_view bytes);
    // The next stdout line without its line feed; nothing after `timeout` or at end of output.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void close_input();
    // Exit status after stdin is closed; -1 when it had to be killed.
    int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    std::string m_pending;
    bool m_reaped = false;
};

}  // namespace tandura::engine::driver
