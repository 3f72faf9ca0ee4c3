// What the process facility needs of a child process and of the launcher that starts one; the platform
// implements both and main.cpp hands the launcher over.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace tandura::facilities {

struct exit_status {
    std::optional<int> code;    // set when it exited
    std::optional<int> signal;  // set when a signal ended it
};

// Each runs on the thread of the main loop.
struct child_handlers {
    std::function<void(std::string_view line)> out;  // one standard-output line, without its line feed
    std::function<void(std::string_view line)> err;  // one standard-error line
    std::function<void(std::string message)> failure;
    std::function<void(exit_status)> ended;
};

struct launch_spec {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
};

// A running child in a process group of its own, driven by the main loop. Main thread only.
class child_process {
public:
    child_process() = default;
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;
    child_process(child_process&&) = delete;
    child_process& operator=(child_process&&) = delete;
    virtual ~child_process() = default;

    [[nodiscard]] virtual int pid() const = 0;
    // The child has exited (it may still be draining its pipes).
    [[nodiscard]] virtual bool exited() const = 0;
    // Queued in order; never blocks the loop, however large or however slowly the child reads. `done`
    // receives each write's outcome.
    virtual void write(std::string bytes, std::function<void(status)> done) = 0;
    // End of input for the child, once the writes already queued are through.
    virtual void close_input() = 0;
    // SIGKILL to the child's whole process group.
    virtual void kill_group() = 0;
    // SIGTERM to the child alone, which may then tidy up before it exits.
    virtual void terminate() = 0;
    // The last resort at exit, when the loop no longer turns: SIGKILL to the group, then wait until
    // `deadline` for the child to be reaped. False if it was still running.
    virtual bool kill_and_reap(std::chrono::steady_clock::time_point deadline) = 0;
};

// Starts a program; the child dies with the host and never inherits the host's ignored SIGPIPE.
using child_launcher =
    std::function<result<std::shared_ptr<child_process>>(const launch_spec& launch, child_handlers handlers)>;

}  // namespace tandura::facilities
