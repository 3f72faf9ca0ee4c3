// Accepts serve mode's loopback connections for libsoup, so the host keeps listening through bursts and
// at the descriptor limit (libsoup 3.2's own listener stops accepting for good after one failed accept),
// and closes those that send no request head in time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <libsoup/soup.h>

#include "common/result.hpp"

namespace tandura::platform {

class http_listener {
public:
    // Listens on 127.0.0.1:`port` (0 picks a free one) and hands every connection to `server`. A connection
    // whose request head is not all in `header_timeout` after it was accepted is closed; once the head is
    // in, the request takes as long as it takes (a call waiting for its answer, an event stream). Main
    // thread.
    static result<std::unique_ptr<http_listener>> open(SoupServer* server, std::uint16_t port,
                                                       std::chrono::milliseconds header_timeout);
    ~http_listener();
    http_listener(const http_listener&) = delete;
    http_listener& operator=(const http_listener&) = delete;
    http_listener(http_listener&&) = delete;
    http_listener& operator=(http_listener&&) = delete;

    [[nodiscard]] std::uint16_t port() const;

    struct impl;

private:
    explicit http_listener(std::unique_ptr<impl> state);
    std::unique_ptr<impl> m_impl;
};

// The socket of the connection that carries `msg` (every connection carries one request), or null.
GSocket* connection_socket(SoupServerMessage* msg);

using socket_callback = gboolean (*)(GSocket* socket, GIOCondition condition, gpointer data);
// Calls `callback` on the main loop while `socket` meets `condition`; the caller owns the returned source
// (g_source_destroy, then g_source_unref).
GSource* watch_socket(GSocket* socket, GIOCondition condition, socket_callback callback, gpointer data,
                      GDestroyNotify destroy = nullptr);

}  // namespace tandura::platform
