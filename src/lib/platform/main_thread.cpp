// A FIFO of tasks drained by one idle source on GLib's default context, so posts keep their order.
#include "lib/platform/main_thread.hpp"

#include <deque>
#include <mutex>

#include <glib.h>

namespace tandura::platform {
namespace {

// Tasks posted from other code go into one queue, and a single idle source on the default context
// takes them out one at a time and runs them. The flag g_scheduled tells whether that source
// exists, so a burst of posts shares it. One mutex guards the queue, the flag and the pointer to
// the loop, and it is released before a task or the loop runs. Timed tasks bypass the queue and
// have a timeout source each.
std::mutex g_mutex;
std::deque<std::function<void()>> g_tasks;
bool g_scheduled = false;
GMainLoop* g_loop = nullptr;

gboolean drain(gpointer) {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(g_mutex);
            if (g_tasks.empty()) {
                // Cleared under the lock that saw the queue empty. A concurrent post is therefore
                // either found by this pass or sees false and adds a new source; otherwise its
                // task could wait with nothing to run it.
                g_scheduled = false;
                return G_SOURCE_REMOVE;
            }
            task = std::move(g_tasks.front());
            g_tasks.pop_front();
        }
        // Runs without the lock, because a task may itself call post or quit_main_loop, which take
        // the same non-recursive mutex. A task posted from here is run in this same pass.
        task();
    }
}

}  // namespace

void post(std::function<void()> task) {
    bool schedule = false;
    {
        std::lock_guard lock(g_mutex);
        g_tasks.push_back(std::move(task));
        if (!g_scheduled) schedule = g_scheduled = true;
    }
    if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
}

void post_after(std::chrono::milliseconds delay, std::function<void()> task) {
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void run_main_loop(std::optional<std::chrono::milliseconds> limit) {
    GMainLoop* loop = nullptr;
    {
        std::lock_guard lock(g_mutex);
        if (g_loop == nullptr) g_loop = g_main_loop_new(nullptr, FALSE);
        loop = g_main_loop_ref(g_loop);
    }
    const guint deadline = limit ? g_timeout_add(
                                       static_cast<guint>(limit->count()),
                                       [](gpointer) -> gboolean {
                                           quit_main_loop();
                                           return G_SOURCE_REMOVE;
                                       },
                                       nullptr)
                                 : 0;
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    if (deadline != 0) g_source_remove(deadline);
}

bool run_main_loop_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Wakes the loop now and then, so the deadline is noticed while nothing else happens.
    const guint tick = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // Checked before the clock, so a condition that already holds gives true even with a limit of
    // zero.
    bool held = done();
    while (!held && std::chrono::steady_clock::now() < deadline) {
        // May block until a source is ready; the tick bounds that to about 20 ms, which is also
        // how far the deadline can be overrun when nothing else happens.
        g_main_context_iteration(nullptr, TRUE);
        held = done();
    }
    g_source_remove(tick);
    return held;
}

void quit_main_loop() {
    std::lock_guard lock(g_mutex);
    if (g_loop == nullptr) g_loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_quit(g_loop);
}

void quit_main_loop_after(std::chrono::milliseconds delay) {
    g_timeout_add(
        static_cast<guint>(delay.count()),
        [](gpointer) -> gboolean {
            quit_main_loop();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

}  // namespace tandura::platform
