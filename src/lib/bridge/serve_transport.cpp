// libsoup 3 server on the main loop; every request passes the early checks before its body is read.
#include "lib/bridge/serve_transport.hpp"

#include <sys/random.h>
#include <sys/socket.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include <libsoup/soup.h>

#include "lib/bridge/page_scripts.hpp"
#include "lib/platform/main_thread.hpp"

namespace tandura::bridge {
namespace {

// Serves the page, its assets and the bridge over HTTP on 127.0.0.1. serve_transport::start makes
// a token, listens and registers two handlers: early_checks refuses a request by setting a status,
// and handle routes the others to an invoke call, an event stream or an asset. An invoke stays
// paused until its reply is posted back; channel messages are posted too, then written to the open
// streams or held until one opens. The shared state is in impl, whose stream list and held queue
// belong to the main thread.
constexpr const char* k_bridge_path = "/__tandura/bridge.js";
constexpr std::size_t k_max_held_events = 100000;
constexpr guint k_keepalive_seconds = 15;

void warn(const std::string& text) {
    std::fprintf(stderr, "tandura: %s\n", text.c_str());
}

// Gives 32 random bytes as 64 hex digits; the byte 0xAF, for example, adds `a` (10) and then `f`
// (15).
result<std::string> random_token() {
    unsigned char bytes[32];
    std::size_t filled = 0;
    // getrandom may fill less than was asked, so each round continues where the last one stopped.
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

bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered over the full length instead of stopping at the first, so the time
    // taken does not show how much of the token matched.
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The client of an event stream never sends after its request, so a readable end-of-stream means it left.
bool peer_open(SoupServerMessage* msg) {
    GSocket* socket = soup_server_message_get_socket(msg);
    if (socket == nullptr) return false;
    char byte = 0;
    // Peeking leaves any byte in the socket for libsoup, and MSG_DONTWAIT keeps the main loop from
    // blocking on a silent client.
    const ssize_t n = recv(g_socket_get_fd(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return false;
    // EAGAIN means open but silent, the normal state of an event stream; errors not listed here
    // count as closed.
    return n > 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void respond_text(SoupServerMessage* msg, guint status, const std::string& text) {
    soup_server_message_set_status(msg, status, nullptr);
    soup_server_message_set_response(msg, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(),
                                     text.size());
}

std::string sse_frame(channel_id channel, json message) {
    if (!message.is_object()) message = json{{"payload", std::move(message)}};
    // Set last, so the id replaces a `channel` member the message may already have.
    message["channel"] = channel;
    // JSON escapes line feeds inside strings, so the compact dump fits on one `data:` line; the
    // blank line ends the event.
    return "data: " + message.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
}

}  // namespace

// Puts the bridge tag right behind the opening head tag: in `<HEAD><title>` the match is at 0, its
// `>` at 5, and the tag goes in at 6. The search runs on a lowercased copy of the same length, so
// its positions also hold for the original text.
std::string inject_bridge_script(std::string_view html) {
    const std::string tag = std::string("<script src=\"") + k_bridge_path + "\"></script>";
    std::string lowered(html);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::size_t head = lowered.find("<head");
    // A `>` or white space after `<head` ends the search. So does the end of the text, where no
    // `>` follows and the tag goes to the very start.
    while (head != std::string::npos && head + 5 < lowered.size() && lowered[head + 5] != '>' &&
           !std::isspace(static_cast<unsigned char>(lowered[head + 5]))) {
        head = lowered.find("<head", head + 5);  // skip <header>
    }
    std::string out(html);
    if (head == std::string::npos) return tag + out;
    const std::size_t end = lowered.find('>', head);
    if (end == std::string::npos) return tag + out;
    out.insert(end + 1, tag);
    return out;
}

struct serve_transport::impl {
    impl(const assets::asset_table& a, const dispatcher& d) : assets(a), calls(d) {}
    ~impl() {
        // The timer holds a plain pointer to this object, so it must not outlive it.
        if (keepalive != 0) g_source_remove(keepalive);
        // Taken out first: disconnecting finishes the streams, whose handlers look them up here.
        std::vector<SoupServerMessage*> open_streams;
        open_streams.swap(streams);
        if (server != nullptr) {
            soup_server_disconnect(server);
            g_object_unref(server);
        }
        // These references are released here because on_stream_finished no longer finds the
        // streams in the list.
        for (auto* stream : open_streams) g_object_unref(stream);
    }

    const assets::asset_table& assets;
    const dispatcher& calls;
    SoupServer* server = nullptr;
    std::string token;
    guint port = 0;
    std::string host;    // "127.0.0.1:PORT"
    std::string origin;  // "http://127.0.0.1:PORT"
    guint keepalive = 0;

    // Main thread only.
    std::vector<SoupServerMessage*> streams;
    std::deque<std::string> held;
    bool dropped_warned = false;

    void write_to_streams(const std::string& frame) {
        for (auto* stream : streams) {
            // A chunked response pauses when libsoup runs out of chunks, so each append needs the
            // unpause below to be sent.
            soup_message_body_append(soup_server_message_get_response_body(stream), SOUP_MEMORY_COPY,
                                     frame.data(), frame.size());
            soup_server_message_unpause(stream);
        }
    }

    // A page that went away (reload, closed tab) is only noticed by libsoup when a write fails, and
    // the event in that write would be lost; look at each connection before writing instead.
    void drop_closed_streams() {
        std::erase_if(streams, [](SoupServerMessage* stream) {
            if (peer_open(stream)) return false;
            // Whoever takes a stream out of the list releases its reference; on_stream_finished
            // then finds nothing and does not release it twice.
            g_object_unref(stream);
            return true;
        });
    }

    void deliver(std::string frame) {
        // Must come before the test for open streams: a frame that would meet only dead
        // connections is then held for the next page.
        drop_closed_streams();
        if (!streams.empty()) {
            write_to_streams(frame);
            return;
        }
        // With 100000 frames held, the oldest goes before the new one is added, so the count stays
        // at 100000. The warning is printed once per transport.
        if (held.size() >= k_max_held_events) {
            held.pop_front();
            if (!dropped_warned) warn("no page is listening for events; dropping the oldest held ones");
            dropped_warned = true;
        }
        held.push_back(std::move(frame));
    }
};

namespace {

using impl = serve_transport::impl;

// Runs once the headers are in, before any body is read.
void early_checks(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer data) {
    auto* self = static_cast<impl*>(data);
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    // The comparison is exact and includes the port, so a request made under another name, even
    // `localhost`, is refused.
    const char* host = soup_message_headers_get_one(headers, "Host");
    if (host == nullptr || self->host != host)
        return respond_text(msg, SOUP_STATUS_FORBIDDEN, "unexpected host");
    const char* origin = soup_message_headers_get_one(headers, "Origin");
    // Browsers leave Origin out of plain navigations, so its absence is accepted and only a
    // differing value is refused.
    if (origin != nullptr && self->origin != origin)
        return respond_text(msg, SOUP_STATUS_FORBIDDEN, "foreign origin");
    const std::string_view route = path != nullptr ? path : "";
    // Assets need no token: the page has to load before its script can read the token and send it.
    if (!route.starts_with("/ipc/")) return;

    std::string_view presented;
    // Declared outside the branches because `presented` may point into it until the token is
    // compared.
    std::string bearer;
    if (route == "/ipc/events") {
        // A browser's EventSource cannot set request headers, so this route takes the token from
        // the query.
        const char* value =
            query != nullptr ? static_cast<const char*>(g_hash_table_lookup(query, "token")) : nullptr;
        if (value != nullptr) presented = value;
    } else if (const char* auth = soup_message_headers_get_one(headers, "Authorization"); auth != nullptr) {
        bearer = auth;
        if (bearer.rfind("Bearer ", 0) == 0) presented = std::string_view(bearer).substr(7);
    }
    // With no token given, `presented` is empty and differs in length from the 64 digits, so it is
    // refused too.
    if (!same_secret(presented, self->token))
        return respond_text(msg, SOUP_STATUS_UNAUTHORIZED, "missing or invalid token");
    // This looks at the declared length before the body is read; parse_call later measures the
    // text itself.
    if (soup_message_headers_get_content_length(headers) > static_cast<goffset>(k_max_message_bytes)) {
        return respond_text(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, "bridge message too large");
    }
}

// A paused invoke waiting for its answer; the client may go away meanwhile.
struct pending_call {
    SoupServerMessage* msg;
    bool finished = false;
    gulong handler = 0;
};

void on_call_finished(SoupServerMessage*, gpointer data) {
    static_cast<pending_call*>(data)->finished = true;
}

void handle_invoke(impl* self, SoupServerMessage* msg) {
    // libsoup interns method names, so comparing the pointers compares the names.
    if (soup_server_message_get_method(msg) != SOUP_METHOD_POST) {
        return respond_text(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "use POST");
    }
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    GBytes* bytes = soup_message_body_flatten(body);
    gsize size = 0;
    const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    // An empty body may give a null pointer, which std::string must not be built from. The copy
    // also lets the bytes be released before the call runs.
    const std::string request(text != nullptr ? text : "", size);
    g_bytes_unref(bytes);

    // The reference keeps the message alive until the answer is posted, even if the client leaves
    // first.
    auto* call = new pending_call{static_cast<SoupServerMessage*>(g_object_ref(msg))};
    call->handler = g_signal_connect(msg, "finished", G_CALLBACK(on_call_finished), call);
    // Without the pause libsoup would send the response as soon as this handler returns.
    soup_server_message_pause(msg);
    // The reply runs this once, even when a command drops it unanswered, so `call` is freed
    // exactly once. Worker threads may answer; the posted part does the work on the message.
    reply answer([call](bool ok, std::string json_text) {
        platform::post([call, ok, json_text = std::move(json_text)] {
            if (!call->finished) {
                const std::string response = std::string("{\"ok\":") +
                                             (ok ? "true,\"result\":" : "false,\"error\":") + json_text + "}";
                soup_server_message_set_status(call->msg, SOUP_STATUS_OK, nullptr);
                soup_server_message_set_response(call->msg, "application/json", SOUP_MEMORY_COPY,
                                                 response.data(), response.size());
                soup_server_message_unpause(call->msg);
            }
            // Disconnected before the delete, so a later "finished" signal cannot write into freed
            // memory.
            g_signal_handler_disconnect(call->msg, call->handler);
            g_object_unref(call->msg);
            delete call;
        });
    });
    self->calls.dispatch_text(request, answer);
}

// Context of one "finished" connection; the closure's destroy function deletes it when the
// connection goes away.
struct stream_owner {
    impl* self;
    SoupServerMessage* msg;
};

void on_stream_finished(SoupServerMessage* msg, gpointer data) {
    auto* owner = static_cast<stream_owner*>(data);
    auto& streams = owner->self->streams;
    if (auto it = std::find(streams.begin(), streams.end(), msg); it != streams.end()) {
        streams.erase(it);
        g_object_unref(msg);
    }
}

void handle_events(impl* self, SoupServerMessage* msg) {
    if (soup_server_message_get_method(msg) != SOUP_METHOD_GET) {
        return respond_text(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "use GET");
    }
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    // Sent chunks are discarded, so a stream that stays open for hours does not keep its whole
    // output in memory.
    soup_message_body_set_accumulate(body, FALSE);
    // A line that starts with a colon is an event-stream comment: it gets the response going
    // without raising an event in the page.
    static constexpr std::string_view k_hello = ": connected\n\n";
    soup_message_body_append(body, SOUP_MEMORY_STATIC, k_hello.data(), k_hello.size());

    // Joins the list before the held frames are written, since write_to_streams reaches only
    // listed streams. Frames are held only while the list is empty, so this stream is the one that
    // gets them.
    self->streams.push_back(static_cast<SoupServerMessage*>(g_object_ref(msg)));
    g_signal_connect_data(
        msg, "finished", G_CALLBACK(on_stream_finished), new stream_owner{self, msg},
        [](gpointer data, GClosure*) { delete static_cast<stream_owner*>(data); }, GConnectFlags{});
    // Everything sent before the page subscribed, in order.
    while (!self->held.empty()) {
        self->write_to_streams(self->held.front());
        self->held.pop_front();
    }
}

void handle_asset(impl* self, SoupServerMessage* msg, std::string_view path) {
    const char* method = soup_server_message_get_method(msg);
    if (method != SOUP_METHOD_GET && method != SOUP_METHOD_HEAD) {
        return respond_text(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "use GET");
    }
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
    if (path == k_bridge_path) {
        const auto script = serve_bridge_script();
        soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
        // The script is a function-local static in page_scripts.cpp, so libsoup can use its memory
        // without a copy.
        soup_server_message_set_response(msg, "text/javascript; charset=utf-8", SOUP_MEMORY_STATIC,
                                         script.data(), script.size());
        return;
    }
    auto found = self->assets.find(path);
    if (!found) return respond_text(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR, found.failure().message);
    const std::string mime(found.value().mime);
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    // Tests the path of the asset found, not the one requested. The changed page is a local
    // string, so it must be copied into the response.
    if (found.value().path == "/index.html") {
        const std::string page = inject_bridge_script(*found.value().body);
        soup_server_message_set_response(msg, mime.c_str(), SOUP_MEMORY_COPY, page.data(), page.size());
    } else {
        const std::string* body = found.value().body;  // lives as long as the table
        soup_server_message_set_response(msg, mime.c_str(), SOUP_MEMORY_STATIC, body->data(), body->size());
    }
}

void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<impl*>(data);
    const std::string_view route = path != nullptr ? path : "/";
    if (route == "/ipc/invoke") return handle_invoke(self, msg);
    if (route == "/ipc/events") return handle_events(self, msg);
    if (route.starts_with("/ipc/")) return respond_text(msg, SOUP_STATUS_NOT_FOUND, "no such route");
    handle_asset(self, msg, route);
}

gboolean keep_alive(gpointer data) {
    static const std::string k_ping = ": ping\n\n";
    // The ping is a comment line, ignored by the page. It goes only to open streams and is never
    // held.
    static_cast<impl*>(data)->write_to_streams(k_ping);
    return G_SOURCE_CONTINUE;
}

}  // namespace

serve_transport::serve_transport(std::unique_ptr<impl> state) : m_impl(std::move(state)) {}
serve_transport::~serve_transport() = default;

result<std::unique_ptr<serve_transport>> serve_transport::start(const assets::asset_table& assets,
                                                                const dispatcher& dispatcher,
                                                                std::uint16_t port) {
    // The handlers and the timer get plain pointers to this object. Moving the unique_ptr later
    // leaves its address unchanged, and an early return destroys it together with the server.
    auto state = std::make_unique<impl>(assets, dispatcher);
    auto token = random_token();
    if (!token) return token.failure();
    state->token = std::move(token.value());

    state->server = soup_server_new("server-header", "Tandura", nullptr);
    soup_server_add_early_handler(state->server, nullptr, early_checks, state.get(), nullptr);
    soup_server_add_handler(state->server, nullptr, handle, state.get(), nullptr);
    GError* failure = nullptr;
    if (!soup_server_listen_local(state->server, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &failure)) {
        std::string why = failure != nullptr ? failure->message : "unknown error";
        g_clear_error(&failure);
        return error{"serve", "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + why};
    }
    // Port 0 lets the system choose a free port, so the real one is read back before the expected
    // Host and Origin values are built from it.
    GSList* uris = soup_server_get_uris(state->server);
    if (uris != nullptr) state->port = static_cast<guint>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    if (state->port == 0) return error{"serve", "the server has no port"};
    state->host = "127.0.0.1:" + std::to_string(state->port);
    state->origin = "http://" + state->host;
    state->keepalive = g_timeout_add_seconds(k_keepalive_seconds, keep_alive, state.get());
    return std::unique_ptr<serve_transport>(new serve_transport(std::move(state)));
}

std::string serve_transport::url() const {
    // Browsers do not send the fragment to the server; the bridge script reads the token from
    // location.hash.
    return m_impl->origin + "/#token=" + m_impl->token;
}

void serve_transport::to_channel(channel_id channel, json message) {
    impl* self = m_impl.get();
    // The frame is serialised on the calling thread, and only the finished text is posted to where
    // the streams may be touched.
    platform::post([self, frame = sse_frame(channel, std::move(message))]() mutable {
        self->deliver(std::move(frame));
    });
}

}  // namespace tandura::bridge
