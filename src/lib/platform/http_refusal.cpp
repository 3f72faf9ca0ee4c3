// Refusals outside libsoup's own I/O: libsoup 3.2 reads a whole request body even after an early handler
// has answered, and keeps the connection open for the next request.
#include "lib/platform/http_refusal.hpp"

#include <memory>
#include <string>

#include "lib/platform/gobject_ptr.hpp"
#include "lib/platform/http_listener.hpp"

namespace tandura::platform {
namespace {

// How much of an unread body is drained, and how long the connection is held, before it is closed regardless.
constexpr gsize k_drain_bytes = 16u * 1024u * 1024u;
constexpr guint k_drain_ms = 2000;

struct refusal {
    gobject_ptr<SoupServerMessage> msg;
    std::string response;
};

// Owns a closing connection until the client has read the answer, or the drain budget is spent.
struct draining {
    gobject_ptr<GSocket> socket;
    gobject_ptr<GIOStream> stream;
    GSource* watch = nullptr;
    guint timer = 0;
    gsize drained = 0;

    ~draining() {
        if (watch != nullptr) {
            g_source_destroy(watch);
            g_source_unref(watch);
        }
        if (timer != 0) g_source_remove(timer);
        g_io_stream_close(stream.get(), nullptr, nullptr);
    }
};

gboolean on_drain_readable(GSocket* socket, GIOCondition, gpointer data) {
    auto* self = static_cast<draining*>(data);
    char buffer[64 * 1024];
    for (;;) {
        GError* failure = nullptr;
        const gssize n = g_socket_receive(socket, buffer, sizeof buffer, nullptr, &failure);
        const bool would_block = n < 0 && g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
        g_clear_error(&failure);
        if (would_block) return G_SOURCE_CONTINUE;
        if (n <= 0) break;  // the client has closed or gone
        if ((self->drained += static_cast<gsize>(n)) > k_drain_bytes) {
            // Stop reading, but keep the connection until the timer: closing it with unread data sends a
            // reset, which can destroy the answer before the client has read it.
            g_source_unref(self->watch);
            self->watch = nullptr;  // removed by returning G_SOURCE_REMOVE
            return G_SOURCE_REMOVE;
        }
    }
    g_source_unref(self->watch);
    self->watch = nullptr;  // removed by returning G_SOURCE_REMOVE
    delete self;
    return G_SOURCE_REMOVE;
}

void drain_then_close(gobject_ptr<GSocket> socket, gobject_ptr<GIOStream> stream) {
    auto* self = new draining{std::move(socket), std::move(stream)};
    g_socket_shutdown(self->socket.get(), FALSE, TRUE, nullptr);
    self->watch = watch_socket(self->socket.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                               on_drain_readable, self);
    self->timer = g_timeout_add(
        k_drain_ms,
        [](gpointer data) -> gboolean {
            auto* expired = static_cast<draining*>(data);
            expired->timer = 0;
            delete expired;
            return G_SOURCE_REMOVE;
        },
        self);
}

std::string plain_response(guint status, std::string_view text) {
    return "HTTP/1.1 " + std::to_string(status) + " " + soup_status_get_phrase(status) +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(text.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + std::string(text);
}

// The message is paused, so libsoup reads nothing more; its connection can be taken once its handler
// has returned.
gboolean take_over(gpointer data) {
    const std::unique_ptr<refusal> self(static_cast<refusal*>(data));
    GSocket* borrowed = connection_socket(self->msg.get());
    gobject_ptr<GSocket> socket(borrowed != nullptr ? G_SOCKET(g_object_ref(borrowed)) : nullptr);
    gobject_ptr<GIOStream> stream(soup_server_message_steal_connection(self->msg.get()));
    if (!stream) return G_SOURCE_REMOVE;  // the client has already gone
    if (!socket) {
        g_io_stream_close(stream.get(), nullptr, nullptr);
        return G_SOURCE_REMOVE;
    }
    if (!self->response.empty()) {
        // A few hundred bytes into an idle socket's buffer: sent whole, or the client is gone anyway.
        g_socket_send(socket.get(), self->response.data(), self->response.size(), nullptr, nullptr);
    }
    drain_then_close(std::move(socket), std::move(stream));
    return G_SOURCE_REMOVE;
}

}  // namespace

void refuse_and_close(SoupServerMessage* msg, guint status, std::string_view text) {
    soup_server_message_pause(msg);
    auto* pending = new refusal{gobject_ptr<SoupServerMessage>(SOUP_SERVER_MESSAGE(g_object_ref(msg))),
                                plain_response(status, text)};
    g_idle_add(take_over, pending);
}

void close_connection(SoupServerMessage* msg) {
    GSocket* borrowed = connection_socket(msg);
    gobject_ptr<GSocket> socket(borrowed != nullptr ? G_SOCKET(g_object_ref(borrowed)) : nullptr);
    gobject_ptr<GIOStream> stream(soup_server_message_steal_connection(msg));
    if (stream) g_io_stream_close(stream.get(), nullptr, nullptr);
    if (socket) g_socket_close(socket.get(), nullptr);
}

}  // namespace tandura::platform
