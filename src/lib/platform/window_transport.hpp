// The bridge inside the window: WebKit's script message handler in, function calls into the page out.
#pragma once

#include <functional>
#include <memory>

#include <webkit2/webkit2.h>

#include "common/result.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/bridge/transport.hpp"

namespace tandura::platform {

class window_transport final : public bridge::transport {
public:
    // Registers the script message handler "tandura" and the page's bridge script with `content`. Main
    // thread.
    static result<std::unique_ptr<window_transport>> attach(WebKitUserContentManager* content,
                                                            const bridge::dispatcher& calls);
    ~window_transport() override;
    window_transport(const window_transport&) = delete;
    window_transport& operator=(const window_transport&) = delete;
    window_transport(window_transport&&) = delete;
    window_transport& operator=(window_transport&&) = delete;

    // Where channel frames go; null once the view is gone. Main thread.
    void show_in(WebKitWebView* view);
    // The shown document was replaced or its web process ended. Main thread.
    void page_ended();

    void on_page_gone(std::function<void(bridge::page_id)> listener) override;
    void to_channel(bridge::channel_id channel, bridge::json message) override;
    void line_to_channel(bridge::channel_id channel, std::string_view event, std::string line) override;

    struct impl;

private:
    explicit window_transport(std::unique_ptr<impl> state);
    std::unique_ptr<impl> m_impl;
};

}  // namespace tandura::platform
