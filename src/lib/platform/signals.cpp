// Stop signals through GLib's Unix signal sources, so the handler runs as an ordinary main-loop task.
#include "lib/platform/signals.hpp"

#include <csignal>

#include <glib-unix.h>

namespace tandura::platform {

void on_stop_signal(std::function<void()> stop) {
    auto* handler = new std::function<void()>(std::move(stop));  // lives as long as the process
    for (const int signal : {SIGTERM, SIGINT}) {
        g_unix_signal_add(
            signal,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_CONTINUE;
            },
            handler);
    }
}

void ignore_broken_pipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace tandura::platform
