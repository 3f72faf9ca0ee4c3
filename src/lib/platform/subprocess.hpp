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
#include "lib/facilities/process/child_process.hpp"

namespace tandura::platform {

using exit_status = facilities::exit_status;
using subprocess_handlers = facilities::child_handlers;
using launch_spec = facilities::launch_spec;

class subprocess final : public facilities::child_process {
public:
    // Starts the program. Main thread only; so is everything below.
    static result<std::shared_ptr<subprocess>> start(const launch_spec& launch, subprocess_handlers handlers);
    // `start` as the facilities take it.
    static facilities::child_launcher launcher();
    ~subprocess() override;
    subprocess(const subprocess&) = delete;
    subprocess& operator=(const subprocess&) = delete;
    subprocess(subprocess&&) = delete;
    subprocess& operator=(subprocess&&) = delete;

    [[nodiscard]] int pid() const override;
    [[nodiscard]] bool exited() const override;
    void write(std::string bytes, std::function<void(status)> done) override;
    void close_input() override;
    void kill_group() override;
    void terminate() override;
    // GLib's watch normally reaps the child; one it left is reaped here at the deadline, so the host never
    // leaves a zombie behind.
    bool kill_and_reap(std::chrono::steady_clock::time_point deadline) override;

    struct impl;

private:
    explicit subprocess(std::shared_ptr<impl> state);
    std::shared_ptr<impl> m_impl;
};

}  // namespace tandura::platform
