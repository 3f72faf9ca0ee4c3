// libsoup 3 server on the main loop: every request is checked once its headers are in, and refused ones
// are answered and closed before their body is read.
#include "lib/platform/http_transport.hpp"

#include <sys/random.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include <libsoup/soup.h>

#include "lib/bridge/channel_frame.hpp"
#include "lib/bridge/held_frames.hpp"
#include "lib/bridge/page_scripts.hpp"
#include "lib/platform/gobject_ptr.hpp"
#include "lib/platform/http_listener.hpp"
#include "lib/platform/http_refusal.hpp"
#include "lib/platform/main_thread.hpp"

namespace tandura::platform {
namespace {

using bridge::json;

// Events waiting for a page to subscribe, and events a subscribed page has not read yet, each at most.
constexpr std::size_t k_max_pending_event_bytes = std::size_t{64} * 1024 * 1024;
// Each open stream gets a ping this often, from the timer set up in `start`.
constexpr guint k_keepalive_seconds = 15;
// The call body hangs on its message under this key: `early_checks` attaches the buffer,
// `on_body_chunk` fills it and `handle_invoke` takes it.
constexpr const char* k_body_key = "tandura-request-body";

void warn(const std::string& text) {
    std::fprintf(stderr, "tandura: %s\n", text.c_str());
}

// 32 random bytes become 64 lowercase hex digits, high nibble first (0xAF gives "af"), so the
// token fits in a URL or a header without escaping. `getrandom` may return fewer bytes than asked,
// hence the loop.
result<std::string> random_token() {
    unsigned char bytes[32];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n <= 0) return error{"serve", "no randomness available for the access token"};
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char k_hex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += k_hex[b >> 4];
        token += k_hex[b & 15];
    }
    return token;
}

// ORs the differences of all bytes together instead of stopping at the first, so the time taken
// does not tell how much of a guess was right. Only a length mismatch returns early.
bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// 0 stands for "no page". The whole text has to be a number that fits: "12" gives 12, while "12x",
// an empty text and an overflowing number all give 0.
bridge::page_id parse_page(const char* text) {
    if (text == nullptr) return 0;
    const std::string_view digits(text);
    bridge::page_id page = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), page);
    return ec == std::errc{} && end == digits.data() + digits.size() ? page : 0;
}

// The default copies `body`, so a temporary may be passed. SOUP_MEMORY_STATIC is only for bytes
// that outlive the message.
void respond(SoupServerMessage* msg, guint status, const char* mime, std::string_view body,
             SoupMemoryUse memory = SOUP_MEMORY_COPY) {
    soup_server_message_set_status(msg, status, nullptr);
    soup_server_message_set_response(msg, mime, memory, body.data(), body.size());
}

void respond_text(SoupServerMessage* msg, guint status, std::string_view text) {
    respond(msg, status, "text/plain; charset=utf-8", text);
}

// "data:" lines carry no CR or LF; a line holding a CR is sent inside its header as a JSON string instead.
std::string sse_frame(bridge::channel_frame frame) {
    // Header H with line L becomes "data: H", "data: L" and an empty line. The empty line ends the
    // event, and EventSource hands the page both data lines joined by a newline.
    std::string out = "data: " + frame.header + "\n";
    if (frame.line) out += "data: " + *frame.line + "\n";
    out += "\n";
    return out;
}

// One subscribed page connection, owned by `impl::streams`. The watch and both signal handlers
// carry pointers to the impl, so they have to be taken down through `release` and not by just
// dropping the entry.
struct event_stream {
    gobject_ptr<SoupServerMessage> msg;
    // 0 when the client named no valid page; such a stream gets events but its end is not
    // reported.
    bridge::page_id page;
    GSource* watch;         // readable: the client, which never sends after its request, has left
    std::size_t unwritten;  // bytes appended that libsoup has not written yet
    gulong finished_handler;
    gulong wrote_handler;
};

}  // namespace

// State shared by the public class and the libsoup callbacks. The server, the timer and the signal
// handlers hold its bare address, so it is neither copied nor moved.
struct http_transport::impl {
    impl(const assets::asset_table& a, const bridge::dispatcher& d) : assets(a), calls(d) {}
    impl(const impl&) = delete;
    impl& operator=(const impl&) = delete;
    impl(impl&&) = delete;
    impl& operator=(impl&&) = delete;
    // The timer goes first because it walks `streams`. Streams are closed through `release`, which
    // removes each entry and so ends the loop. The listener was opened on the server, so it is
    // dropped while the server still exists.
    ~impl() {
        if (keepalive != 0) g_source_remove(keepalive);
        page_gone = nullptr;  // the host is ending: nothing to tell
        while (!streams.empty()) release(streams.front()->msg.get(), /*close=*/true);
        listener.reset();
        if (server) soup_server_disconnect(server.get());
    }

    // Borrowed, like `calls`: both have to outlive the transport.
    const assets::asset_table& assets;
    const bridge::dispatcher& calls;
    std::function<void(bridge::page_id)> page_gone;
    gobject_ptr<SoupServer> server;
    std::unique_ptr<http_listener> listener;
    std::string token;
    // Compared as a whole with the Host header, and `origin` with the Origin header; both are set
    // once the real port is known.
    std::string host;    // "127.0.0.1:PORT"
    std::string origin;  // "http://127.0.0.1:PORT"
    guint keepalive = 0;

    // Main thread only.
    std::vector<std::unique_ptr<event_stream>> streams;
    // Filled by `deliver` while no stream is connected and emptied by the next stream that
    // subscribes.
    bridge::held_frames held{k_max_pending_event_bytes};
    // Never reset, so the warning appears once in the transport's life and not for each dropped
    // frame.
    bool dropped_warned = false;

    // Null once the stream has been released, so a late signal can be ignored.
    event_stream* find(SoupServerMessage* msg) {
        const auto it = std::find_if(streams.begin(), streams.end(),
                                     [msg](const auto& s) { return s->msg.get() == msg; });
        return it == streams.end() ? nullptr : it->get();
    }

    // Forgets a stream; `close` takes its connection from libsoup and closes it (libsoup would only notice
    // a departed client at its next write, and kept the descriptor until then).
    void release(SoupServerMessage* msg, bool close) {
        const auto it = std::find_if(streams.begin(), streams.end(),
                                     [msg](const auto& s) { return s->msg.get() == msg; });
        if (it == streams.end()) return;
        // Taken out of the vector before anything else happens: the entry keeps its reference on
        // `msg` until the function ends, while a nested `release` of the same message finds
        // nothing and returns.
        std::unique_ptr<event_stream> stream = std::move(*it);
        streams.erase(it);
        g_source_destroy(stream->watch);
        g_source_unref(stream->watch);
        // Disconnected before the connection is closed, so signals raised by closing do not come
        // back to this stream.
        g_signal_handler_disconnect(msg, stream->finished_handler);
        g_signal_handler_disconnect(msg, stream->wrote_handler);
        if (close) close_connection(msg);
        // The released stream is already out of the vector, so only the others count. With two
        // streams for page 7, the first release reports nothing and the second reports 7.
        const bool page_left =
            stream->page != 0 && std::none_of(streams.begin(), streams.end(),
                                              [&](const auto& s) { return s->page == stream->page; });
        if (page_left && page_gone) page_gone(stream->page);
    }

    // libsoup stops writing a chunked body when it runs out of data, so each append needs an
    // unpause to get going again. The bytes are copied because the same frame goes to several
    // streams and dies with the caller.
    static void write(event_stream& stream, const std::string& frame) {
        stream.unwritten += frame.size();
        soup_message_body_append(soup_server_message_get_response_body(stream.msg.get()), SOUP_MEMORY_COPY,
                                 frame.data(), frame.size());
        soup_server_message_unpause(stream.msg.get());
    }

    void deliver(std::string frame) {
        // With no stream the frame is held for the next subscriber. With at least one, it goes to
        // those connected now, and a page that subscribes later does not get it.
        if (streams.empty()) {
            if (!held.push(std::move(frame)) && !dropped_warned) {
                warn("no page is listening for events; dropping the oldest held ones");
                dropped_warned = true;
            }
            return;
        }
        // Collected first and released afterwards, because `release` erases from `streams` and
        // would invalidate the loop above. A stream may have exactly the limit outstanding; one
        // byte more closes it.
        std::vector<SoupServerMessage*> stalled;
        for (auto& stream : streams) {
            write(*stream, frame);
            if (stream->unwritten > k_max_pending_event_bytes) stalled.push_back(stream->msg.get());
        }
        for (auto* msg : stalled) {
            warn("an event stream stopped reading; closing it");
            release(msg, /*close=*/true);
        }
    }
};

namespace {

using impl = http_transport::impl;

// Counts header lines whatever their case, so "Host" and "host" together give 2. Fetching a single
// value would not reveal a repeat.
std::size_t count_headers(SoupMessageHeaders* headers, const char* name) {
    std::size_t count = 0;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* key = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &key, &value) != FALSE) {
        if (g_ascii_strcasecmp(key, name) == 0) ++count;
    }
    return count;
}

// "Content-Length: 0" counts as no body. A chunked request counts as having one, even if it would
// turn out empty, since its size is unknown at this point.
bool declares_body(SoupMessageHeaders* headers) {
    switch (soup_message_headers_get_encoding(headers)) {
        case SOUP_ENCODING_NONE:
            return false;
        case SOUP_ENCODING_CONTENT_LENGTH:
            return soup_message_headers_get_content_length(headers) > 0;
        default:
            return true;
    }
}

// Streams the body of an accepted call into a buffer of our own, refusing it once it passes the limit.
void on_body_chunk(SoupServerMessage* msg, GBytes* chunk, gpointer /*unused*/) {
    auto* body = static_cast<std::string*>(g_object_get_data(G_OBJECT(msg), k_body_key));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(chunk, &size));
    // Checked before appending, so the buffer never grows past the limit; a body of exactly the
    // limit is accepted. This is the only size check that a chunked body meets, as it declares no
    // length.
    if (body == nullptr || body->size() + size > bridge::k_max_message_bytes) {
        // Without this, another chunk could call `refuse_and_close` again and queue a second
        // takeover of the same connection.
        g_signal_handlers_disconnect_by_func(msg, reinterpret_cast<gpointer>(on_body_chunk), nullptr);
        refuse_and_close(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, "bridge message too large");
        return;
    }
    body->append(data, size);
}

// `text` is a bare pointer, so it has to be a string literal or otherwise outlive the refusal.
struct refusal {
    guint status;
    const char* text;
};

// The peer must have reached us as the served host, from the served origin or none.
std::optional<refusal> check_peer(const impl& self, SoupMessageHeaders* headers) {
    if (count_headers(headers, "Host") != 1)
        return refusal{SOUP_STATUS_BAD_REQUEST, "one Host header expected"};
    const char* host = soup_message_headers_get_one(headers, "Host");
    if (host == nullptr || self.host != host) return refusal{SOUP_STATUS_FORBIDDEN, "unexpected host"};
    const char* origin = soup_message_headers_get_one(headers, "Origin");
    // Browsers leave Origin out of some requests and other clients may never send it, so its
    // absence is accepted; a value of "null" is not.
    if (count_headers(headers, "Origin") > 1 || (origin != nullptr && self.origin != origin))
        return refusal{SOUP_STATUS_FORBIDDEN, "foreign origin"};
    return std::nullopt;
}

// An event stream carries its token in the query (EventSource sends no headers); a call as a bearer token.
std::string_view presented_token(std::string_view route, SoupMessageHeaders* headers, GHashTable* query) {
    // The returned view points into the query table or the headers, so it is valid only as long as
    // the message keeps them.
    if (route == "/ipc/events") {
        const char* value =
            query != nullptr ? static_cast<const char*>(g_hash_table_lookup(query, "token")) : nullptr;
        return value != nullptr ? value : "";
    }
    const char* auth = soup_message_headers_get_one(headers, "Authorization");
    const std::string_view text = auth != nullptr ? auth : "";
    // The prefix is matched with its case and its single space: "Bearer abc" gives "abc", "bearer
    // abc" gives no token.
    return text.starts_with("Bearer ") ? text.substr(7) : std::string_view();
}

std::optional<refusal> check_bodiless(const char* method, SoupMessageHeaders* headers, bool head_too) {
    // libsoup hands out method names as interned strings, so comparing the pointers compares the
    // names. HEAD passes for assets and gets a 405 on the event route.
    if (method != SOUP_METHOD_GET && (!head_too || method != SOUP_METHOD_HEAD))
        return refusal{SOUP_STATUS_METHOD_NOT_ALLOWED, "use GET"};
    if (declares_body(headers)) return refusal{SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, "no body expected"};
    return std::nullopt;
}

// 0 also means "not declared", as for a chunked body; the caller then relies on `on_body_chunk` to
// hold the limit.
goffset declared_length(SoupMessageHeaders* headers) {
    return soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH
               ? soup_message_headers_get_content_length(headers)
               : 0;
}

std::optional<refusal> check_request(const impl& self, SoupServerMessage* msg, std::string_view route,
                                     GHashTable* query) {
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    // The order decides what a client learns: a foreign host or origin is turned away first, and
    // an unknown /ipc/ path answers 401 without the token and 404 with it.
    if (auto refused = check_peer(self, headers)) return refused;
    const char* method = soup_server_message_get_method(msg);
    // Assets need no token, since the page must load before its script can read the token from the
    // URL fragment, which browsers do not send.
    if (!route.starts_with("/ipc/")) return check_bodiless(method, headers, /*head_too=*/true);
    if (!same_secret(presented_token(route, headers, query), self.token))
        return refusal{SOUP_STATUS_UNAUTHORIZED, "missing or invalid token"};
    if (route == "/ipc/events") return check_bodiless(method, headers, /*head_too=*/false);
    if (route != "/ipc/invoke") return refusal{SOUP_STATUS_NOT_FOUND, "no such route"};
    if (method != SOUP_METHOD_POST) return refusal{SOUP_STATUS_METHOD_NOT_ALLOWED, "use POST"};
    if (declared_length(headers) > static_cast<goffset>(bridge::k_max_message_bytes))
        return refusal{SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, "bridge message too large"};
    return std::nullopt;
}

// Runs once the headers are in, before any body is read. A refused request never reaches `handle`.
void early_checks(SoupServer* /*server*/, SoupServerMessage* msg, const char* path, GHashTable* query,
                  gpointer data) {
    const auto* self = static_cast<const impl*>(data);
    // Set before the checks, so it holds for every answer libsoup writes; refusals write their own
    // header in `refuse_and_close`.
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Connection", "close");
    const std::string_view route = path != nullptr ? path : "/";
    if (auto refused = check_request(*self, msg, route, query))
        return refuse_and_close(msg, refused->status, refused->text);
    if (route != "/ipc/invoke") return;

    // libsoup would keep every chunk; the body is gathered here instead, under the limit.
    soup_message_body_set_accumulate(soup_server_message_get_request_body(msg), FALSE);
    auto* body = new std::string;
    // `check_request` has already refused a declared length over the limit, so a client cannot
    // force a larger reservation. A chunked body reserves nothing and grows as it arrives.
    body->reserve(static_cast<std::size_t>(declared_length(soup_server_message_get_request_headers(msg))));
    // The message owns the buffer, so it is freed even if the client leaves before `handle_invoke`
    // runs.
    g_object_set_data_full(G_OBJECT(msg), k_body_key, body,
                           [](gpointer p) { delete static_cast<std::string*>(p); });
    g_signal_connect(msg, "got-chunk", G_CALLBACK(on_body_chunk), nullptr);
}

// A paused invoke waiting for its answer; the client may go away meanwhile.
struct pending_call {
    gobject_ptr<SoupServerMessage> msg;
    // Set by the "finished" signal when the exchange ends before the answer is ready; the answer
    // is then dropped.
    bool finished = false;
    gulong handler = 0;
};

void handle_invoke(impl* self, SoupServerMessage* msg) {
    auto* body = static_cast<std::string*>(g_object_get_data(G_OBJECT(msg), k_body_key));
    // Moves the text out, then clears the key, which deletes the emptied buffer.
    const std::string request = body != nullptr ? std::move(*body) : std::string();
    g_object_set_data(G_OBJECT(msg), k_body_key, nullptr);
    const bridge::page_id page = parse_page(
        soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "X-Tandura-Page"));

    // Outlives this function: the reference keeps the message valid until the answer arrives, and
    // the posted task below frees the call. The reply callback must therefore run once and no
    // more.
    auto* call = new pending_call{gobject_ptr<SoupServerMessage>(SOUP_SERVER_MESSAGE(g_object_ref(msg)))};
    call->handler = g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
                                         static_cast<pending_call*>(data)->finished = true;
                                     }),
                                     call);
    // Holds back the response until the answer has been set. Done before dispatching, so that a
    // quick answer finds the message already paused.
    soup_server_message_pause(msg);
    bridge::reply answer(
        [call](bool ok, const std::string& json_text) {
            // The envelope is built where the reply is made, but the message and `finished` are
            // touched only in the posted task, so they need no lock.
            post([call, answer = bridge::envelope(ok, json_text)] {
                SoupServerMessage* m = call->msg.get();
                if (!call->finished) {
                    respond(m, SOUP_STATUS_OK, "application/json", answer);
                    soup_server_message_unpause(m);
                }
                // Runs whether or not the client is still there. The handler's data is `call`, so
                // it is disconnected before `call` is deleted.
                g_signal_handler_disconnect(m, call->handler);
                delete call;
            });
        },
        page);
    self->calls.dispatch_text(request, answer);
}

void handle_events(impl* self, SoupServerMessage* msg, GHashTable* query) {
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
    // The length of an event stream is not known in advance, so it is sent in chunks.
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    // Without this libsoup would keep every event already written for as long as the stream is
    // open.
    soup_message_body_set_accumulate(body, FALSE);
    // A line starting with a colon is a comment that EventSource ignores; it gives libsoup
    // something to send at once, so the page sees the stream open before the first event.
    static constexpr std::string_view k_hello = ": connected\n\n";
    soup_message_body_append(body, SOUP_MEMORY_STATIC, k_hello.data(), k_hello.size());

    GSocket* socket = connection_socket(msg);
    if (socket == nullptr) return;  // not a connection of ours: answered with the greeting only
    const bridge::page_id page =
        parse_page(query != nullptr ? static_cast<const char*>(g_hash_table_lookup(query, "page")) : nullptr);
    auto stream = std::make_unique<event_stream>(event_stream{
        gobject_ptr<SoupServerMessage>(SOUP_SERVER_MESSAGE(g_object_ref(msg))), page, nullptr, 0, 0, 0});
    // The watch callback gets a single data pointer but needs both. `msg` can be bare because the
    // stream holds a reference and `release` destroys the watch first.
    struct watch_owner {
        impl* self;
        SoupServerMessage* msg;
    };
    stream->watch = watch_socket(
        socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](GSocket*, GIOCondition, gpointer data) -> gboolean {
            const auto* owner = static_cast<watch_owner*>(data);
            owner->self->release(owner->msg, /*close=*/true);  // destroys this source
            return G_SOURCE_REMOVE;
        },
        new watch_owner{self, msg}, [](gpointer data) { delete static_cast<watch_owner*>(data); });
    // The exchange is already over for libsoup here, so the stream is only forgotten and its
    // connection not taken.
    stream->finished_handler =
        g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer data) {
                             static_cast<impl*>(data)->release(m, /*close=*/false);
                         }),
                         self);
    stream->wrote_handler = g_signal_connect(
        msg, "wrote-body-data", G_CALLBACK(+[](SoupServerMessage* m, guint size, gpointer data) {
            // The greeting was appended without being counted, so libsoup can report more than
            // `unwritten` holds. With 0 outstanding and its 13 bytes reported, the minimum
            // subtracts 0, where a plain subtraction would wrap to a huge number and get the
            // stream closed as stalled.
            if (auto* s = static_cast<impl*>(data)->find(m); s != nullptr)
                s->unwritten -= std::min<std::size_t>(s->unwritten, size);
        }),
        self);
    // Stays valid after the move and when the vector grows, since the vector holds pointers and
    // the stream itself stays put.
    event_stream& added = *stream;
    self->streams.push_back(std::move(stream));
    // Everything sent before the page subscribed, in order.
    for (const auto& frame : self->held.take()) impl::write(added, frame);
}

void handle_asset(impl* self, SoupServerMessage* msg, std::string_view path) {
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    // Browsers may store the asset but have to ask again before using it.
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
    // Answered before the table is searched, as this script does not come from the assets.
    if (path == bridge::k_serve_bridge_path) {
        return respond(msg, SOUP_STATUS_OK, "text/javascript; charset=utf-8", bridge::serve_bridge_script(),
                       SOUP_MEMORY_STATIC);
    }
    auto found = self->assets.find(path);
    if (!found) return respond_text(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR, found.failure().message);
    const std::string mime(found.value().mime);
    // Tests the path that was found, not the one requested, so a fallback to the index page gets
    // the script too. The injected page is a temporary and is therefore copied.
    if (found.value().path == "/index.html") {
        return respond(msg, SOUP_STATUS_OK, mime.c_str(), bridge::inject_bridge_script(*found.value().body));
    }
    // The table keeps the bytes alive for the life of the process.
    respond(msg, SOUP_STATUS_OK, mime.c_str(), *found.value().body, SOUP_MEMORY_STATIC);
}

// Called once the request is complete. `early_checks` has refused the other /ipc/ paths, so
// whatever is left here is an asset.
void handle(SoupServer* /*server*/, SoupServerMessage* msg, const char* path, GHashTable* query,
            gpointer data) {
    auto* self = static_cast<impl*>(data);
    const std::string_view route = path != nullptr ? path : "/";
    if (route == "/ipc/invoke") return handle_invoke(self, msg);
    if (route == "/ipc/events") return handle_events(self, msg, query);
    handle_asset(self, msg, route);
}

}  // namespace

http_transport::http_transport(std::unique_ptr<impl> state) : m_impl(std::move(state)) {}
http_transport::~http_transport() = default;

result<std::unique_ptr<http_transport>> http_transport::start(const assets::asset_table& assets,
                                                              const bridge::dispatcher& dispatcher,
                                                              std::uint16_t port,
                                                              std::chrono::milliseconds header_timeout) {
    // On the heap from the start, so the address given to the handlers and the timer stays the
    // same when ownership moves into the transport. On an early return its destructor undoes what
    // was set up.
    auto state = std::make_unique<impl>(assets, dispatcher);
    auto token = random_token();
    if (!token) return token.failure();
    state->token = std::move(token.value());

    state->server.reset(SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "server-header", "Tandura", nullptr)));
    // A null path covers every route. Both handlers are in place before the listener opens, so no
    // connection is served without the checks.
    soup_server_add_early_handler(state->server.get(), nullptr, early_checks, state.get(), nullptr);
    soup_server_add_handler(state->server.get(), nullptr, handle, state.get(), nullptr);
    auto listener = http_listener::open(state->server.get(), port, header_timeout);
    if (!listener) return listener.failure();
    state->listener = std::move(listener.value());
    state->host = "127.0.0.1:" + std::to_string(state->listener->port());
    state->origin = "http://" + state->host;
    state->keepalive = g_timeout_add_seconds(
        k_keepalive_seconds,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<impl*>(data);
            static const std::string k_ping = ": ping\n\n";
            // Pings count towards `unwritten` like events do, but the limit is tested only in
            // `deliver`.
            for (auto& stream : self->streams) impl::write(*stream, k_ping);
            return G_SOURCE_CONTINUE;
        },
        state.get());
    return std::unique_ptr<http_transport>(new http_transport(std::move(state)));
}

// The token sits in the fragment, which the browser keeps to itself, so it is not part of the
// request for the page.
std::string http_transport::url() const {
    return m_impl->origin + "/#token=" + m_impl->token;
}

void http_transport::on_page_gone(std::function<void(bridge::page_id)> listener) {
    m_impl->page_gone = std::move(listener);
}

// The frame is built on the calling thread and only the delivery is posted, so `streams` and
// `held` stay on the main thread. The task carries a bare pointer, so the transport has to exist
// until it has run.
void http_transport::to_channel(bridge::channel_id channel, json message) {
    impl* self = m_impl.get();
    post([self, frame = sse_frame(bridge::frame_message(channel, std::move(message)))]() mutable {
        self->deliver(std::move(frame));
    });
}

void http_transport::line_to_channel(bridge::channel_id channel, std::string_view event, std::string line) {
    // Event streams treat a CR as the end of a line, so a progress line such as "50%" followed by
    // a CR would be cut there. As a JSON payload the CR is escaped and arrives intact; lines
    // without one avoid that encoding.
    auto frame = line.find('\r') == std::string::npos
                     ? bridge::frame_line(channel, event, std::move(line))
                     : bridge::frame_message(channel, json{{"event", event}, {"payload", std::move(line)}});
    impl* self = m_impl.get();
    post([self, text = sse_frame(std::move(frame))]() mutable { self->deliver(std::move(text)); });
}

}  // namespace tandura::platform
