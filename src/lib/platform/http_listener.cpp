// A non-blocking accept loop on the main context; each accepted connection becomes libsoup's at once.
#include "lib/platform/http_listener.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "lib/platform/gobject_ptr.hpp"

namespace tandura::platform {
namespace {

// Enough for hundreds of clients connecting at once; the kernel caps it at net.core.somaxconn.
constexpr int k_backlog = 1024;
// While no descriptor is free, look again this often; waiting clients stay queued in the backlog.
constexpr guint k_retry_ms = 100;
constexpr auto k_warning_interval = std::chrono::seconds(10);
constexpr const char* k_socket_key = "tandura-connection-socket";
constexpr const char* k_deadline_key = "tandura-header-deadline";

void warn(const std::string& text) {
    std::fprintf(stderr, "tandura: %s\n", text.c_str());
}

// Closes a connection whose request head has not all arrived in time. Lives as long as the connection's
// message, or until the head is in.
struct header_deadline {
    gobject_ptr<GSocket> socket;
    guint timer = 0;

    header_deadline(GSocket* connection, std::chrono::milliseconds limit)
        : socket(G_SOCKET(g_object_ref(connection))),
          timer(g_timeout_add(static_cast<guint>(limit.count()), expire, this)) {}
    ~header_deadline() {
        if (timer != 0) g_source_remove(timer);
    }
    header_deadline(const header_deadline&) = delete;
    header_deadline& operator=(const header_deadline&) = delete;
    header_deadline(header_deadline&&) = delete;
    header_deadline& operator=(header_deadline&&) = delete;

    static gboolean expire(gpointer data) {
        auto* self = static_cast<header_deadline*>(data);
        self->timer = 0;
        // libsoup reads the end of the connection, drops the half-read request and closes the descriptor
        // itself: closing it under libsoup's feet could let a new connection reuse the number meanwhile.
        g_socket_shutdown(self->socket.get(), TRUE, TRUE, nullptr);
        return G_SOURCE_REMOVE;
    }

    // Starts the clock for the request `msg`, which has just begun on `connection`.
    static void arm(SoupServerMessage* msg, GSocket* connection, std::chrono::milliseconds limit) {
        g_object_set_data_full(G_OBJECT(msg), k_deadline_key, new header_deadline(connection, limit),
                               [](gpointer data) { delete static_cast<header_deadline*>(data); });
        g_signal_connect(msg, "got-headers", G_CALLBACK(+[](SoupServerMessage* m, gpointer /*unused*/) {
                             g_object_set_data(G_OBJECT(m), k_deadline_key, nullptr);
                         }),
                         nullptr);
    }
};

}  // namespace

struct http_listener::impl {
    SoupServer* server = nullptr;
    gobject_ptr<GSocket> socket;
    GSource* accepting = nullptr;
    guint retry = 0;
    gulong started_handler = 0;
    std::uint16_t port = 0;
    std::chrono::milliseconds header_timeout{};
    GSocket* accepted = nullptr;  // set only while libsoup starts reading from a new connection
    std::chrono::steady_clock::time_point last_warning{};
    unsigned refused_since_warning = 0;

    impl() = default;
    impl(const impl&) = delete;
    impl& operator=(const impl&) = delete;
    impl(impl&&) = delete;
    impl& operator=(impl&&) = delete;

    ~impl() {
        stop_accepting();
        if (retry != 0) g_source_remove(retry);
        if (started_handler != 0) g_signal_handler_disconnect(server, started_handler);
    }

    void start_accepting() {
        accepting = watch_socket(
            socket.get(), G_IO_IN,
            [](GSocket*, GIOCondition, gpointer data) { return static_cast<impl*>(data)->accept_all(); },
            this);
    }

    void stop_accepting() {
        if (accepting == nullptr) return;
        g_source_destroy(accepting);
        g_source_unref(accepting);
        accepting = nullptr;
    }

    gboolean accept_all() {
        for (;;) {
            GError* failure = nullptr;
            gobject_ptr<GSocket> client(g_socket_accept(socket.get(), nullptr, &failure));
            if (client) {
                hand_over(client.get());
                continue;
            }
            const bool would_block = g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK) != FALSE;
            const bool no_descriptor =
                g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_TOO_MANY_OPEN_FILES) != FALSE;
            const std::string why = failure != nullptr ? failure->message : "unknown error";
            g_clear_error(&failure);
            if (would_block) return G_SOURCE_CONTINUE;
            if (no_descriptor) {
                // Connections already open go on being answered; new ones wait in the backlog meanwhile.
                note_refusal("no file descriptor is free (" + why + "); new connections wait until one is");
            } else {
                note_refusal("cannot accept a connection: " + why);
            }
            // Returning G_SOURCE_REMOVE destroys the source; only our own reference is left to drop.
            g_source_unref(accepting);
            accepting = nullptr;
            retry_later();
            return G_SOURCE_REMOVE;
        }
    }

    void note_refusal(const std::string& text) {
        ++refused_since_warning;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_warning < k_warning_interval) return;
        warn(text +
             (refused_since_warning > 1 ? " (" + std::to_string(refused_since_warning) + " times)" : ""));
        last_warning = now;
        refused_since_warning = 0;
    }

    void retry_later() {
        retry = g_timeout_add(
            k_retry_ms,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<impl*>(data);
                self->retry = 0;
                self->start_accepting();
                return G_SOURCE_REMOVE;
            },
            this);
    }

    void hand_over(GSocket* client) {
        g_socket_set_blocking(client, FALSE);
        g_socket_set_option(client, IPPROTO_TCP, TCP_NODELAY, TRUE, nullptr);
        gobject_ptr<GSocketConnection> connection(g_socket_connection_factory_create_connection(client));
        gobject_ptr<GSocketAddress> local(g_socket_get_local_address(client, nullptr));
        gobject_ptr<GSocketAddress> remote(g_socket_get_remote_address(client, nullptr));
        accepted = client;
        GError* failure = nullptr;
        if (soup_server_accept_iostream(server, G_IO_STREAM(connection.get()), local.get(), remote.get(),
                                        &failure) == FALSE) {
            warn(std::string("cannot serve a connection: ") + (failure != nullptr ? failure->message : "?"));
            g_clear_error(&failure);
            g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
        }
        accepted = nullptr;
    }
};

http_listener::http_listener(std::unique_ptr<impl> state) : m_impl(std::move(state)) {}
http_listener::~http_listener() = default;

std::uint16_t http_listener::port() const {
    return m_impl->port;
}

result<std::unique_ptr<http_listener>> http_listener::open(SoupServer* server, std::uint16_t port,
                                                           std::chrono::milliseconds header_timeout) {
    auto state = std::make_unique<impl>();
    state->server = server;
    state->header_timeout = header_timeout;
    const auto failed = [&](GError* failure, const char* what) -> error {
        std::string why = failure != nullptr ? failure->message : "unknown error";
        g_clear_error(&failure);
        return error{"serve", std::string(what) + " 127.0.0.1:" + std::to_string(port) + ": " + why};
    };

    GError* failure = nullptr;
    state->socket.reset(
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &failure));
    if (!state->socket) return failed(failure, "cannot listen on");
    g_socket_set_blocking(state->socket.get(), FALSE);
    gobject_ptr<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
    gobject_ptr<GSocketAddress> address(g_inet_socket_address_new(loopback.get(), port));
    g_socket_set_listen_backlog(state->socket.get(), k_backlog);
    if (g_socket_bind(state->socket.get(), address.get(), TRUE, &failure) == FALSE)
        return failed(failure, "cannot bind");
    if (g_socket_listen(state->socket.get(), &failure) == FALSE) return failed(failure, "cannot listen on");
    gobject_ptr<GSocketAddress> bound(g_socket_get_local_address(state->socket.get(), &failure));
    if (!bound) return failed(failure, "cannot listen on");
    state->port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound.get()));

    // libsoup starts reading a new connection's request inside soup_server_accept_iostream(); that
    // request is tagged with the connection's socket here, the only moment the two are known together.
    // Every answer closes its connection, so this is the connection's one request.
    state->started_handler = g_signal_connect(
        server, "request-started", G_CALLBACK(+[](SoupServer*, SoupServerMessage* msg, gpointer data) {
            auto* self = static_cast<impl*>(data);
            if (self->accepted == nullptr) return;
            g_object_set_data_full(G_OBJECT(msg), k_socket_key, g_object_ref(self->accepted), g_object_unref);
            header_deadline::arm(msg, self->accepted, self->header_timeout);
        }),
        state.get());
    state->start_accepting();
    return std::unique_ptr<http_listener>(new http_listener(std::move(state)));
}

GSocket* connection_socket(SoupServerMessage* msg) {
    return static_cast<GSocket*>(g_object_get_data(G_OBJECT(msg), k_socket_key));
}

GSource* watch_socket(GSocket* socket, GIOCondition condition, socket_callback callback, gpointer data,
                      GDestroyNotify destroy) {
    GSource* source = g_socket_create_source(socket, condition, nullptr);
    g_source_set_callback(source, G_SOURCE_FUNC(callback), data, destroy);
    g_source_attach(source, nullptr);
    return source;
}

}  // namespace tandura::platform
