// The seam between the bridge and what carries it to one kind of page.
#pragma once

#include <functional>

#include "lib/bridge/event_sink.hpp"
#include "lib/bridge/reply.hpp"

namespace tandura::bridge {

// Carries calls from the page to a dispatcher as call text (call_message.hpp), answers each with the
// envelope (reply.hpp), tagged with the page that made it, and carries channel messages back as frames
// (channel_frame.hpp). Implemented twice, under src/lib/platform/: the window's WebKit script message
// handler (window_transport) and serve mode's HTTP server (http_transport). Facilities see only the
// event_sink side.
class transport : public event_sink {
public:
    // `listener` runs on the main thread when a page can no longer be reached (reloaded, closed, crashed),
    // so what it started can be ended.
    virtual void on_page_gone(std::function<void(page_id)> listener) = 0;
};

}  // namespace tandura::bridge
