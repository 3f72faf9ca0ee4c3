// flock on a file in the configuration folder, and a Unix socket served with GIO beside it.
#include "lib/platform/instance_lock.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include "lib/platform/gobject_ptr.hpp"
#include "lib/platform/main_thread.hpp"

namespace tandura::platform {
namespace {

namespace fs = std::filesystem;

// Keeps one process per configuration folder with an exclusive flock, and lets a later launch
// reach the holder over a Unix socket in the same folder. The server side takes the lock first,
// then serves the socket from a GIO worker thread; the client side holds no lock and only
// connects, sends one line and reads one line back. The worker never raises the window itself but
// posts the callback to the main loop, then replies. Both sides derive the socket path and the
// messages from the constants below, so a change to one of them alters the protocol between two
// running processes.
constexpr const char* k_lock_name = "tandura.lock";
constexpr const char* k_socket_name = "tandura.socket";
constexpr std::string_view k_present_request = "present\n";
constexpr std::string_view k_agreed = "ok\n";
// The longest answer, 8 bytes: the client's read loop stops at this size, so a longer answer added
// later must raise that bound too.
constexpr std::string_view k_windowless = "serving\n";
// The server divides this by 1000 for GSocket's timeout in whole seconds, 5000 giving 5; a value
// under 1000 would give 0, which GSocket takes as no timeout.
constexpr int k_answer_wait_ms = 5000;
constexpr std::chrono::milliseconds k_start_poll{100};

// Reads errno when it runs, so nothing that may change errno can come between the failed call and
// this one.
error io_failure(const std::string& what) {
    return {"io", what + ": " + std::strerror(errno)};
}

// Closes the client's socket on every return path. A negative descriptor is ignored, so the result
// of a failed socket() can be wrapped before it is checked.
class unique_fd {
public:
    explicit unique_fd(int fd) : m_fd(fd) {}
    ~unique_fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    unique_fd(unique_fd&&) = delete;
    unique_fd& operator=(unique_fd&&) = delete;
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

result<sockaddr_un> socket_address(const fs::path& directory) {
    const std::string path = (directory / k_socket_name).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating NUL must fit as well: with Linux's 108-byte sun_path, 107 characters pass
    // and 108 are refused.
    if (path.size() >= sizeof address.sun_path) {
        return error{"io", "the configuration folder's path is too long for a socket"};
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

}  // namespace

struct instance_lock::impl {
    int fd = -1;
    fs::path socket_path;
    // Null until listen has succeeded; the destructor and a repeated listen both go by this.
    GSocketService* service = nullptr;
    std::function<void()> present;
};

instance_lock::instance_lock(std::unique_ptr<impl> state) : m_impl(std::move(state)) {}

instance_lock::~instance_lock() {
    if (m_impl->service != nullptr) {
        // The "run" handler was connected with this same pointer as its data, which is how it is
        // found here.
        g_signal_handlers_disconnect_by_data(m_impl->service, m_impl.get());
        g_socket_service_stop(m_impl->service);
        g_socket_listener_close(G_SOCKET_LISTENER(m_impl->service));
        g_object_unref(m_impl->service);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove(m_impl->socket_path, ec);
    }
    // The lock goes last: released earlier, a successor could create its own socket file and have
    // it deleted by the removal above.
    if (m_impl->fd >= 0) ::close(m_impl->fd);
}

result<std::unique_ptr<instance_lock>> instance_lock::acquire(const fs::path& directory) {
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) {
        return error{"io",
                     "cannot create the configuration directory " + directory.string() + ": " + ec.message()};
    }
    const fs::path file = directory / k_lock_name;
    // Close-on-exec: a child the host started must not keep the lock once the host has gone.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return io_failure("cannot open " + file.string());
    // The lock file is never deleted, so its existence means nothing; what counts is whether this
    // non-blocking flock succeeds.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may overwrite errno, which is both tested and reported below.
        const int cause = errno;
        ::close(fd);
        if (cause == EWOULDBLOCK) {
            return error{k_instance_running,
                         "Tandura is already running with the configuration folder " + directory.string()};
        }
        errno = cause;
        return io_failure("cannot lock " + file.string());
    }
    auto state = std::make_unique<impl>();
    // From here the descriptor belongs to the state, and the destructor closes it.
    state->fd = fd;
    state->socket_path = directory / k_socket_name;
    return std::unique_ptr<instance_lock>(new instance_lock(std::move(state)));
}

status instance_lock::listen(std::function<void()> present) {
    if (m_impl->service != nullptr) return error{"io", "already listening"};
    // Only the lock's holder gets here: a socket file left by one that ended is stale.
    std::error_code ec;
    fs::remove(m_impl->socket_path, ec);
    if (m_impl->socket_path.native().size() >= sizeof(sockaddr_un::sun_path)) {
        return error{"io", "the configuration folder's path is too long for a socket"};
    }
    // Stored before the service starts, because a worker may read it as soon as the first
    // connection arrives.
    m_impl->present = std::move(present);
    gobject_ptr<GSocketAddress> address(g_unix_socket_address_new(m_impl->socket_path.c_str()));
    // Requests are read on a thread of the service's own, so a client that sends nothing cannot stall the
    // main loop; the window is raised on the main loop.
    GSocketService* service = g_threaded_socket_service_new(1);
    GError* failure = nullptr;
    if (g_socket_listener_add_address(G_SOCKET_LISTENER(service), address.get(), G_SOCKET_TYPE_STREAM,
                                      G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &failure) == FALSE) {
        error why{"io", std::string("cannot listen on ") + m_impl->socket_path.string() + ": " +
                            (failure != nullptr ? failure->message : "unknown failure")};
        g_clear_error(&failure);
        g_object_unref(service);
        return why;
    }
    // Whoever can reach the folder is the same user; the request names nothing, it only raises the window.
    g_signal_connect(
        service, "run",
        G_CALLBACK(
            +[](GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer data) -> gboolean {
                auto* state = static_cast<impl*>(data);
                // There is one worker, so a silent client holds up those behind it until this
                // timeout ends its read.
                g_socket_set_timeout(g_socket_connection_get_socket(connection), k_answer_wait_ms / 1000);
                GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
                char request[16] = {};
                gsize read = 0;
                // Blocks until 8 bytes, end of stream, an error or the timeout. The results are
                // ignored because `read` tells how much arrived, and a short request fails the
                // comparison below.
                g_input_stream_read_all(in, request, k_present_request.size(), &read, nullptr, nullptr);
                if (std::string_view(request, read) != k_present_request) return TRUE;
                // The agreement sent back means that the callback is queued, not that the window
                // is already showing.
                if (state->present) post(state->present);
                const std::string_view answer = state->present ? k_agreed : k_windowless;
                GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
                g_output_stream_write_all(out, answer.data(), answer.size(), nullptr, nullptr, nullptr);
                return TRUE;
            }),
        m_impl.get());
    g_socket_service_start(service);
    // Set only on success, so after a failed attempt listen can be called again.
    m_impl->service = service;
    return success();
}

status ask_running_instance(const fs::path& directory, std::chrono::milliseconds start_wait) {
    auto address = socket_address(directory);
    if (!address) return address.failure();
    const unique_fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return io_failure("cannot make a socket");
    // A launch a moment after the first (a double click) finds it still starting: it listens once its
    // window is open. On Linux a Unix socket whose connect failed may try again.
    const auto deadline = std::chrono::steady_clock::now() + start_wait;
    while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.value()), sizeof address.value()) !=
           0) {
        // ENOENT means the socket file does not exist yet, ECONNREFUSED that nobody listens behind
        // it, as with a stale file. Both are retried every 100 ms until the deadline; other errors
        // fail at once.
        if ((errno != ENOENT && errno != ECONNREFUSED) || std::chrono::steady_clock::now() >= deadline) {
            return io_failure("the running Tandura does not answer");
        }
        std::this_thread::sleep_for(k_start_poll);
    }
    // MSG_NOSIGNAL turns a peer that has gone into a failed send instead of a SIGPIPE.
    if (::send(fd.get(), k_present_request.data(), k_present_request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(k_present_request.size())) {
        return io_failure("the running Tandura does not answer");
    }
    std::string answer;
    char buffer[16];
    // A stream may split the answer, say "o" and then "k\n", so chunks are joined until a newline.
    // The size bound ends the loop for a peer that never sends one.
    while (!answer.ends_with('\n') && answer.size() < k_windowless.size()) {
        pollfd wait{fd.get(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, k_answer_wait_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return error{"io", "the running Tandura did not answer in time"};
        const ssize_t got = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return error{"io", "the running Tandura closed the connection without answering"};
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    // Has its own code so that a caller can tell a running instance without a window from one that
    // failed to answer.
    if (answer == k_windowless) return error{k_instance_windowless, "it serves a browser and has no window"};
    if (answer != k_agreed) return error{"io", "the running Tandura gave an unexpected answer"};
    return success();
}

}  // namespace tandura::platform
