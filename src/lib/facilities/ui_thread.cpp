// The main loop the facilities post to, as installed at start-up.
#include "lib/facilities/ui_thread.hpp"

#include <mutex>
#include <stdexcept>
#include <utility>

namespace tandura::facilities {
namespace {

// Installed once before anything posts; never destroyed, so a worker posting at exit finds it.
struct installed_thread {
    std::mutex mutex;
    ui_thread thread;
};

installed_thread& installed() {
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* instance = new installed_thread;
    return *instance;
}

ui_thread current() {
    std::lock_guard lock(installed().mutex);
    if (!installed().thread.post || !installed().thread.post_after) {
        throw std::logic_error("no main loop was installed for the facilities");
    }
    return installed().thread;
}

}  // namespace

void use_ui_thread(ui_thread thread) {
    std::lock_guard lock(installed().mutex);
    installed().thread = std::move(thread);
}

void post(std::function<void()> task) {
    current().post(std::move(task));
}

void post_after(std::chrono::milliseconds delay, std::function<void()> task) {
    current().post_after(delay, std::move(task));
}

}  // namespace tandura::facilities
