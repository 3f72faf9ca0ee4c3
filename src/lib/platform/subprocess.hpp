// A child program with piped standard streams, in a process group of its own, driven by the main loop.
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

namespace tandura::platform {

struct exit_status {
    std::optional<int> code;    // set when it exited
    std::optional<int> signal;  // set when a signal ended it
};

// Called on the main thread, in the order things happen. `ended` comes last, once the child has exited
// and both of its output pipes are drained, so no trailing line is lost.
struct subprocess_handlers {
    std::function<void(std::string_view line)> out;  // one standard-output line, without its line feed
    std::function<void(std::string_view line)> err;  // one standard-error line
    std::function<void(std::string message)> failure;
    std::function<void(exit_status)> ended;
};

// What to start: the program, its arguments, and variables set in its environment on top of the host's.
struct launch_spec {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
};

class subprocess {
public:
    // Starts the program. The child dies with the host, and never inherits the host's ignored SIGPIPE.
    // Main thread only; so is everything below.
    static result<std::shared_ptr<subprocess>> start(const launch_spec& launch, subprocess_handlers handlers);
    ~subprocess();
    subprocess(const subprocess&) = delete;
    subprocess& operator=(const subprocess&) = delete;
    subprocess(subprocess&&) = delete;
    subprocess& operator=(subprocess&&) = delete;

    [[nodiscard]] int pid() const;
    // The child has exited (it may still be draining its pipes).
    [[nodiscard]] bool exited() const;

    // Queued in order; never blocks the loop, however large or however slowly the child reads. `done`
    // receives each write's outcome.
    void write(std::string bytes, std::function<void(status)> done);
    // End of input for the child, once the writes already queued are through.
    void close_input();
    // SIGKILL to the child's whole process group.
    void kill_group();
    // SIGTERM to the child alone, which may then tidy up before it exits.
    void terminate();
    // The last resort at exit, when the loop no longer turns: SIGKILL to the group, then wait until
    // `deadline` for the child to be reaped. GLib's watch normally reaps it; a child it left is reaped
    // here at the deadline, so the host never leaves a zombie behind. False if it was still running.
    bool kill_and_reap(std::chrono::steady_clock::time_point deadline);

    struct impl;

private:
    explicit subprocess(std::shared_ptr<impl> state);
    std::shared_ptr<impl> m_impl;
};

}  // namespace tandura::platform
