// One running Tandura per configuration folder: a lock held for the life of the process, and a socket beside
// it through which a second launch asks the running one to show its window.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "common/result.hpp"

namespace tandura::platform {

// The failure code of instance_lock::acquire when another process holds the lock.
inline constexpr const char* k_instance_running = "running";
// The failure code of ask_running_instance when the running one serves a browser instead of a window.
inline constexpr const char* k_instance_windowless = "windowless";

class instance_lock {
public:
    // Takes `<directory>/tandura.lock` without waiting; fails coded k_instance_running while another
    // process holds it. The lock ends with this object or the process, however it ends.
    static result<std::unique_ptr<instance_lock>> acquire(const std::filesystem::path& directory);
    ~instance_lock();
    instance_lock(const instance_lock&) = delete;
    instance_lock& operator=(const instance_lock&) = delete;
    instance_lock(instance_lock&&) = delete;
    instance_lock& operator=(instance_lock&&) = delete;

    // Main thread: from now on answers requests on `<directory>/tandura.socket` by running `present` on the
    // main loop; without `present` (serving a browser), by saying there is no window. Fails when the socket
    // cannot be made (a path too long for one, say).
    status listen(std::function<void()> present);

    struct impl;

private:
    explicit instance_lock(std::unique_ptr<impl> state);
    std::unique_ptr<impl> m_impl;
};

// Asks the instance holding the lock of `directory` to show its window; answers once it has agreed. One that
// is still starting is given a few seconds to listen. Fails when none does (one serving a browser, say) or
// it does not answer.
status ask_running_instance(const std::filesystem::path& directory,
                            std::chrono::milliseconds start_wait = std::chrono::seconds(10));

}  // namespace tandura::platform
