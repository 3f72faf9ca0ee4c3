// Serve mode: the bridge and the embedded interface over HTTP on 127.0.0.1, for tests and development.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/result.hpp"
#include "lib/assets/asset_table.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/bridge/event_sink.hpp"

namespace tandura::bridge {

// Routes:
//   GET  /__tandura/bridge.js       the page's bridge script (also referenced from index.html)
//   POST /ipc/invoke                Authorization: Bearer TOKEN; body {"cmd","args"} ->
//                                   {"ok":true,"result"} or {"ok":false,"error"}, HTTP 200 for both
//   GET  /ipc/events?token=TOKEN    server-sent events, data {"channel": id, ...message}
//   GET  anything else              the embedded assets, unknown paths answered with index.html
// Refused before any body is read: a Host other than 127.0.0.1:PORT, an Origin present and other than
// http://127.0.0.1:PORT (403); a missing or wrong token on /ipc/ (401); a body over the message limit (413).
class serve_transport final : public event_sink {
public:
    // Listens on 127.0.0.1:`port` (0 picks a free port). Main thread only.
    static result<std::unique_ptr<serve_transport>> start(const assets::asset_table& assets,
                                                          const dispatcher& dispatcher, std::uint16_t port);
    ~serve_transport() override;
    serve_transport(const serve_transport&) = delete;
    serve_transport& operator=(const serve_transport&) = delete;

    // http://127.0.0.1:PORT/#token=TOKEN
    [[nodiscard]] std::string url() const;
    // Held until an event stream is connected, so nothing sent before the page subscribes is lost.
    void to_channel(channel_id channel, json message) override;

    struct impl;

private:
    explicit serve_transport(std::unique_ptr<impl> state);
    std::unique_ptr<impl> m_impl;
};

// Puts the bridge script before the page's own scripts: right after <head>, else at the very start.
std::string inject_bridge_script(std::string_view html);

}  // namespace tandura::bridge
