// GSubprocess with GDataInputStream line readers and an asynchronous write queue on a non-blocking pipe.
#include "lib/platform/subprocess.hpp"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <gio/gunixoutputstream.h>
#include <glib-unix.h>

#include "lib/platform/gobject_ptr.hpp"

namespace tandura::platform {
namespace {

// Runs in the child between fork and exec: only async-signal-safe calls. `host` is the host's pid.
void child_setup(gpointer host) {
    setpgid(0, 0);  // its own group, so killing the group takes its descendants too
    // Linux ties this signal to the thread that forked, not to the whole process: a spawn from a
    // short-lived thread would get the child killed when that thread ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != static_cast<pid_t>(GPOINTER_TO_INT(host))) _exit(127);  // the host died before that
    std::signal(SIGPIPE, SIG_DFL);  // the host ignores it; the child should not inherit that
}

struct pending_write {
    std::string bytes;
    std::function<void(status)> done;
};

}  // namespace

// Shared by the subprocess object and each pending operation, so handlers can still be called
// after the object itself is destroyed.
struct subprocess::impl {
    subprocess_handlers handlers;
    // Also the id of the child's process group, since child_setup makes it a group leader; kill
    // with the negated value reaches the whole group.
    int pid = 0;
    gobject_ptr<GSubprocess> process;
    gobject_ptr<GDataInputStream> out;
    gobject_ptr<GDataInputStream> err;
    GOutputStream* in = nullptr;  // owned by `process`

    bool exited = false;
    bool reaped_here = false;  // by kill_and_reap, behind GLib's back
    bool out_done = false;
    bool err_done = false;
    bool ended = false;
    exit_status status;

    // While `writing` is set, the front entry is the one in flight and its bytes must not move.
    std::deque<pending_write> writes;
    bool writing = false;
    // Refuses new writes at once, while those already queued still go out before the pipe is
    // closed.
    bool input_closing = false;
};

namespace {

using impl_ptr = std::shared_ptr<subprocess::impl>;

// Each asynchronous operation keeps the child's state alive through one heap-held reference.
gpointer hold(const impl_ptr& self) {
    return new impl_ptr(self);
}
// Each hold needs exactly one release, made first thing in the callback; a second one would free
// the reference twice.
impl_ptr release(gpointer data) {
    std::unique_ptr<impl_ptr> held(static_cast<impl_ptr*>(data));
    return *held;
}

// The exit and the two ends of stream arrive in no fixed order, and whichever comes last reports
// the end. If the child exits with output still unread, the call from on_exit returns early and
// the last end of stream calls `ended`, after every line was delivered.
void end_if_done(const impl_ptr& self) {
    if (self->ended || !self->exited || !self->out_done || !self->err_done) return;
    self->ended = true;
    if (self->handlers.ended) self->handlers.ended(self->status);
}

void read_next_line(const impl_ptr& self, GDataInputStream* stream);

void on_line(GObject* source, GAsyncResult* result, gpointer data) {
    const impl_ptr self = release(data);
    auto* stream = G_DATA_INPUT_STREAM(source);
    const bool is_out = stream == self->out.get();
    GError* failure = nullptr;
    gsize length = 0;
    char* line = g_data_input_stream_read_line_finish(stream, result, &length, &failure);
    if (line != nullptr) {
        const auto& deliver = is_out ? self->handlers.out : self->handlers.err;
        // The view is valid only during the call, as the line is freed right after; a handler that
        // keeps the text must copy it.
        if (deliver) deliver(std::string_view(line, length));
        g_free(line);
        // The next read starts after delivery, so each stream has one read outstanding and its
        // lines stay in order.
        read_next_line(self, stream);
        return;
    }
    // A null line without an error is plain end of stream. A read error is reported, then ends the
    // stream in the same way, so `ended` is not held back.
    if (failure != nullptr) {
        if (self->handlers.failure) self->handlers.failure(failure->message);
        g_error_free(failure);
    }
    (is_out ? self->out_done : self->err_done) = true;
    end_if_done(self);
}

void read_next_line(const impl_ptr& self, GDataInputStream* stream) {
    g_data_input_stream_read_line_async(stream, G_PRIORITY_DEFAULT, nullptr, on_line, hold(self));
}

void on_exit(GObject* /*source*/, GAsyncResult* result, gpointer data) {
    const impl_ptr self = release(data);
    GError* failure = nullptr;
    // A failed wait leaves the status at its defaults but still counts as an exit below.
    if (g_subprocess_wait_finish(self->process.get(), result, &failure) == FALSE) {
        if (self->handlers.failure) self->handlers.failure(failure->message);
        g_error_free(failure);
    } else if (g_subprocess_get_if_exited(self->process.get()) != FALSE) {
        self->status.code = g_subprocess_get_exit_status(self->process.get());
    } else if (g_subprocess_get_if_signaled(self->process.get()) != FALSE) {
        self->status.signal = g_subprocess_get_term_sig(self->process.get());
    }
    self->exited = true;
    // Anything the child left behind in its group would hold the pipes open and delay the end forever.
    kill(-self->pid, SIGKILL);
    end_if_done(self);
}

// Reached from write_next once the queue is empty, so no queued bytes are cut off. Clearing the
// pointer makes later writes fail immediately.
void close_input_now(subprocess::impl& self) {
    if (self.in == nullptr) return;
    g_output_stream_close(self.in, nullptr, nullptr);
    self.in = nullptr;
}

void write_next(const impl_ptr& self);

void on_written(GObject* source, GAsyncResult* result, gpointer data) {
    const impl_ptr self = release(data);
    GError* failure = nullptr;
    gsize written = 0;
    const bool ok =
        g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, &written, &failure) != FALSE;
    // Taken off the queue before `done` runs, because `done` may call write, which starts the next
    // entry at once. Were the old one still in front, it would be sent again. The write_next at
    // the end then finds `writing` set and returns.
    pending_write done = std::move(self->writes.front());
    self->writes.pop_front();
    self->writing = false;
    if (ok) {
        done.done(success());
    } else {
        done.done(error{"process", failure->message});
        g_error_free(failure);
    }
    write_next(self);
}

// Sends one entry at a time; on_written calls it again. After close_input with two entries queued,
// both are written and the third pass finds the queue empty and closes the pipe.
void write_next(const impl_ptr& self) {
    if (self->writing) return;
    if (self->writes.empty()) {
        if (self->input_closing) close_input_now(*self);
        return;
    }
    if (self->in == nullptr) {
        pending_write refused = std::move(self->writes.front());
        self->writes.pop_front();
        refused.done(error{"process", "the child's input is closed"});
        write_next(self);
        return;
    }
    self->writing = true;
    const std::string& bytes = self->writes.front().bytes;  // stays in place until on_written
    g_output_stream_write_all_async(self->in, bytes.data(), bytes.size(), G_PRIORITY_DEFAULT, nullptr,
                                    on_written, hold(self));
}

}  // namespace

subprocess::subprocess(std::shared_ptr<impl> state) : m_impl(std::move(state)) {}
subprocess::~subprocess() = default;

result<std::shared_ptr<subprocess>> subprocess::start(const launch_spec& launch,
                                                      subprocess_handlers handlers) {
    gobject_ptr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE)));
    g_subprocess_launcher_set_child_setup(launcher.get(), child_setup, GINT_TO_POINTER(getpid()), nullptr);
    // TRUE lets these values replace variables of the same name inherited from the host.
    for (const auto& [name, value] : launch.environment) {
        g_subprocess_launcher_setenv(launcher.get(), name.c_str(), value.c_str(), TRUE);
    }
    // Holds borrowed pointers into `launch`, with the program as argv[0] and the null terminator
    // that spawnv requires.
    std::vector<const gchar*> argv{launch.program.c_str()};
    for (const auto& argument : launch.arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    GError* failure = nullptr;
    gobject_ptr<GSubprocess> process(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &failure));
    // None of the handlers is called for a failed start; the returned error is the sole report.
    if (!process) {
        error e{"process", failure->message};
        g_error_free(failure);
        return e;
    }

    auto self = std::make_shared<impl>();
    self->handlers = std::move(handlers);
    self->pid = std::atoi(g_subprocess_get_identifier(process.get()));
    self->in = g_subprocess_get_stdin_pipe(process.get());
    // A blocking pipe would stall the whole loop on a write larger than the pipe buffer.
    if (G_IS_UNIX_OUTPUT_STREAM(self->in)) {
        g_unix_set_fd_nonblocking(g_unix_output_stream_get_fd(G_UNIX_OUTPUT_STREAM(self->in)), TRUE, nullptr);
    }
    for (auto [pipe, stream] : {std::pair{g_subprocess_get_stdout_pipe(process.get()), &self->out},
                                std::pair{g_subprocess_get_stderr_pipe(process.get()), &self->err}}) {
        stream->reset(g_data_input_stream_new(pipe));
        // Only LF ends a line, so a CR before it stays in the delivered text.
        g_data_input_stream_set_newline_type(stream->get(), G_DATA_STREAM_NEWLINE_TYPE_LF);
        g_buffered_input_stream_set_buffer_size(G_BUFFERED_INPUT_STREAM(stream->get()), gsize{64} * 1024);
    }
    self->process = std::move(process);
    // These three operations finish through the main loop, so no handler runs before start has
    // returned.
    read_next_line(self, self->out.get());
    read_next_line(self, self->err.get());
    g_subprocess_wait_async(self->process.get(), nullptr, on_exit, hold(self));
    return std::shared_ptr<subprocess>(new subprocess(std::move(self)));
}

facilities::child_launcher subprocess::launcher() {
    return [](const launch_spec& launch,
              subprocess_handlers handlers) -> result<std::shared_ptr<facilities::child_process>> {
        auto started = start(launch, std::move(handlers));
        // result has no conversion between value types, so the failure and the value are each
        // unwrapped and wrapped again.
        if (!started) return started.failure();
        return std::shared_ptr<facilities::child_process>(std::move(started.value()));
    };
}

int subprocess::pid() const {
    return m_impl->pid;
}

// Tells whether on_exit has run: a child that has just died still reads as running until the main
// loop turns.
bool subprocess::exited() const {
    return m_impl->exited;
}

// A refused write calls `done` before returning, an accepted one later from on_written; callers
// must cope with both.
void subprocess::write(std::string bytes, std::function<void(status)> done) {
    if (m_impl->input_closing || m_impl->in == nullptr) {
        done(error{"process", "the child's input is closed"});
        return;
    }
    m_impl->writes.push_back({std::move(bytes), std::move(done)});
    write_next(m_impl);
}

void subprocess::close_input() {
    m_impl->input_closing = true;
    // Closes the pipe right away when nothing is queued; otherwise the last on_written does it.
    write_next(m_impl);
}

void subprocess::kill_group() {
    // Once the child is reaped its pid may be reused, and a signal could hit an unrelated process.
    if (m_impl->exited || m_impl->reaped_here) return;
    // If the group cannot be signalled, the child alone is killed through GLib.
    if (kill(-m_impl->pid, SIGKILL) != 0) g_subprocess_force_exit(m_impl->process.get());
}

void subprocess::terminate() {
    if (m_impl->exited || m_impl->reaped_here) return;
    // Signals just the child, not its group, and unlike SIGKILL it can be caught for an orderly
    // shutdown.
    kill(m_impl->pid, SIGTERM);
}

// Blocks the calling thread, looking every 5 ms, and returns true once the child is gone. A child
// seen dead after 5 ms is still left to GLib until the deadline; if the watch reaps it first,
// waitid fails and the loop ends.
bool subprocess::kill_and_reap(std::chrono::steady_clock::time_point deadline) {
    if (m_impl->exited || m_impl->reaped_here) return true;
    const pid_t pid = m_impl->pid;
    kill(-pid, SIGKILL);
    for (;;) {
        // WNOWAIT looks without reaping, so GLib's watch, which reaps on a thread of its own, gets the
        // child first and never finds it gone.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            return true;  // ECHILD: reaped by the watch
        }
        // With WNOHANG, waitid also succeeds when the child has not exited and si_pid stays 0,
        // hence the zeroed struct on each pass.
        const bool dead = info.si_pid == pid;
        if (std::chrono::steady_clock::now() >= deadline) {
            // SIGKILL was sent, but the child had not ended by the deadline.
            if (!dead) return false;
            waitpid(pid, nullptr, WNOHANG);
            // Stops later kill_group and terminate calls from signalling a pid that is now free
            // for reuse.
            m_impl->reaped_here = true;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace tandura::platform
