// Serve mode: the bridge and the embedded interface over HTTP on 127.0.0.1, for tests and development.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/result.hpp"
#include "lib/assets/asset_table.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/bridge/transport.hpp"

namespace tandura::platform {

// Long enough for any client that means to send a request, short enough that idle connections do not
// pile up.
constexpr std::chrono::seconds k_default_header_timeout{30};

// Routes:
//   GET  /__tandura/bridge.js            the page's bridge script (also referenced from index.html)
//   POST /ipc/invoke                     Authorization: Bearer TOKEN; X-Tandura-Page: the page's id
//   (optional);
//                                        body: a call message -> the answer envelope, HTTP 200 either way
//   GET  /ipc/events?token=TOKEN&page=ID server-sent events, one channel frame per event: `data: HEADER`,
//                                        and for a line message a second `data: LINE`
//   GET  anything else                   the embedded assets, unknown paths answered with index.html
// Refused once the headers are in, before any body is read, with the connection closed after the answer:
// a missing or repeated Host, a Host other than 127.0.0.1:PORT, an Origin present and other than
// http://127.0.0.1:PORT (403); a missing or wrong token on /ipc/ (401); a method the route does not take
// (405); a body where none belongs or one over the message limit, declared or streamed (413). Every
// answer closes its connection: libsoup 3.2 leaks the descriptor of a kept-alive connection the client
// closes. A connection that has not sent its whole request head within the header timeout is closed
// unanswered, so idle or trickling clients cannot hold descriptors; calls and event streams, whose heads
// are in, are never cut by it.
class http_transport final : public bridge::transport {
public:
    // Listens on 127.0.0.1:`port` (0 picks a free port). Main thread only.
    static result<std::unique_ptr<http_transport>> start(
        const assets::asset_table& assets, const bridge::dispatcher& dispatcher, std::uint16_t port,
        std::chrono::milliseconds header_timeout = k_default_header_timeout);
    ~http_transport() override;
    http_transport(const http_transport&) = delete;
    http_transport& operator=(const http_transport&) = delete;
    http_transport(http_transport&&) = delete;
    http_transport& operator=(http_transport&&) = delete;

    // http://127.0.0.1:PORT/#token=TOKEN
    [[nodiscard]] std::string url() const;
    // A page is gone when its last event stream has gone (tab closed or reloaded).
    void on_page_gone(std::function<void(bridge::page_id)> listener) override;
    // Held until an event stream is connected, so nothing sent before the page subscribes is lost.
    void to_channel(bridge::channel_id channel, bridge::json message) override;
    void line_to_channel(bridge::channel_id channel, std::string_view event, std::string line) override;

    struct impl;

private:
    explicit http_transport(std::unique_ptr<impl> state);
    std::unique_ptr<impl> m_impl;
};

}  // namespace tandura::platform
