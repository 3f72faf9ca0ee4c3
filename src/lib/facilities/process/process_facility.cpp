// Starts the engine with piped standard streams on the GLib loop and reports its lines and exit in order.
#include "lib/facilities/process/process_facility.hpp"

#include <csignal>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <gio/gio.h>
#include <gio/gunixoutputstream.h>
#include <glib-unix.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "common/json_text.hpp"
#include "lib/bridge/arguments.hpp"

namespace tandura::facilities {
namespace {

using bridge::json;

struct pending_write {
    std::string bytes;
    bridge::reply answer;
};

struct child_process {
    child_process() = default;
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;
    ~child_process() {
        if (out != nullptr) g_object_unref(out);
        if (err != nullptr) g_object_unref(err);
        if (process != nullptr) g_object_unref(process);
    }

    int pid = 0;
    GSubprocess* process = nullptr;
    GDataInputStream* out = nullptr;
    GDataInputStream* err = nullptr;
    GOutputStream* in = nullptr;  // owned by `process`
    bridge::event_sink* sink = nullptr;
    bridge::channel_id channel = 0;

    bool exited = false;
    bool out_done = false;
    bool err_done = false;
    bool finished = false;
    std::optional<int> code;
    std::optional<int> signal;

    std::deque<pending_write> writes;
    bool writing = false;
};

using child_ptr = std::shared_ptr<child_process>;

// Touched on the main loop; the mutex only guards kill_all_children() called from elsewhere at exit.
std::mutex children_mutex;
std::map<int, child_ptr>& children() {
    static auto* table = new std::map<int, child_ptr>;
    return *table;
}

pid_t host_pid = 0;

// Runs in the child between fork and exec: only async-signal-safe calls.
void child_setup(gpointer) {
    setpgid(0, 0);  // its own group, so killing the group takes its descendants too
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != host_pid) _exit(127);  // the host died before the line above took effect
    std::signal(SIGPIPE, SIG_DFL);          // the host ignores it; the engine should not inherit that
}

// Async callbacks each hold the child alive through one heap-allocated reference.
gpointer hold(const child_ptr& child) {
    return new child_ptr(child);
}
child_ptr release(gpointer data) {
    std::unique_ptr<child_ptr> held(static_cast<child_ptr*>(data));
    return *held;
}

void emit(child_process& child, const char* event, json payload) {
    child.sink->to_channel(child.channel, json{{"event", event}, {"payload", std::move(payload)}});
}

void finish_if_done(const child_ptr& child) {
    // Termination is reported only after both pipes are drained, so no trailing line is lost.
    if (child->finished || !child->exited || !child->out_done || !child->err_done) return;
    child->finished = true;
    json payload = {{"code", child->code ? json(*child->code) : json(nullptr)},
                    {"signal", child->signal ? json(*child->signal) : json(nullptr)}};
    emit(*child, "Terminated", std::move(payload));
    std::lock_guard lock(children_mutex);
    children().erase(child->pid);
}

void read_next_line(const child_ptr& child, GDataInputStream* stream);

void on_line(GObject* source, GAsyncResult* result, gpointer data) {
    const child_ptr child = release(data);
    auto* stream = G_DATA_INPUT_STREAM(source);
    const bool is_out = stream == child->out;
    GError* failure = nullptr;
    gsize length = 0;
    char* line = g_data_input_stream_read_line_finish(stream, result, &length, &failure);
    if (line != nullptr) {
        emit(*child, is_out ? "Stdout" : "Stderr", json_text::to_valid_utf8(std::string_view(line, length)));
        g_free(line);
        read_next_line(child, stream);
        return;
    }
    if (failure != nullptr) {
        emit(*child, "Error", std::string(failure->message));
        g_error_free(failure);
    }
    (is_out ? child->out_done : child->err_done) = true;
    finish_if_done(child);
}

void read_next_line(const child_ptr& child, GDataInputStream* stream) {
    g_data_input_stream_read_line_async(stream, G_PRIORITY_DEFAULT, nullptr, on_line, hold(child));
}

void on_exit(GObject*, GAsyncResult* result, gpointer data) {
    const child_ptr child = release(data);
    GError* failure = nullptr;
    if (!g_subprocess_wait_finish(child->process, result, &failure)) {
        emit(*child, "Error", std::string(failure->message));
        g_error_free(failure);
    } else if (g_subprocess_get_if_exited(child->process)) {
        child->code = g_subprocess_get_exit_status(child->process);
    } else if (g_subprocess_get_if_signaled(child->process)) {
        child->signal = g_subprocess_get_term_sig(child->process);
    }
    child->exited = true;
    // Anything the engine left behind in its group would hold the pipes open and delay the report forever.
    kill(-child->pid, SIGKILL);
    finish_if_done(child);
}

void write_next(const child_ptr& child);

void on_written(GObject* source, GAsyncResult* result, gpointer data) {
    const child_ptr child = release(data);
    GError* failure = nullptr;
    gsize written = 0;
    const bool ok = g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, &written, &failure);
    pending_write done = std::move(child->writes.front());
    child->writes.pop_front();
    child->writing = false;
    if (ok) {
        done.answer.ok(nullptr);
    } else {
        done.answer.fail(failure->message);
        g_error_free(failure);
    }
    write_next(child);
}

void write_next(const child_ptr& child) {
    if (child->writing || child->writes.empty()) return;
    child->writing = true;
    const std::string& bytes = child->writes.front().bytes;  // stays in place until on_written
    g_output_stream_write_all_async(child->in, bytes.data(), bytes.size(), G_PRIORITY_DEFAULT, nullptr,
                                    on_written, hold(child));
}

child_ptr find_child(std::int64_t pid) {
    std::lock_guard lock(children_mutex);
    const auto it = children().find(static_cast<int>(pid));
    return it == children().end() ? nullptr : it->second;
}

error refusal(std::string message) {
    return {"process", std::move(message)};
}

struct spawn_request {
    bridge::channel_id channel;
};

// Argument decoding, then the launch scope: the engine, as a sidecar, without arguments.
result<spawn_request> check_spawn(const json& args) {
    auto program = bridge::string_arg(args, "program", "spawn");
    if (!program) return program.failure();
    const auto channel =
        args.is_object() && args.contains("onEvent") ? bridge::parse_channel(args["onEvent"]) : std::nullopt;
    if (!channel) return refusal("invalid args `onEvent` for command `spawn`: expected a channel");

    if (program.value() != engine_program) {
        return refusal("program not allowed on the configured shell scope: " + program.value());
    }
    const json* options = args.contains("options") ? &args["options"] : nullptr;
    const bool sidecar =
        options != nullptr && options->is_object() && options->value("sidecar", false) == true;
    if (!sidecar) {
        return refusal(std::string("the program `") + engine_program +
                       "` is a sidecar and must be spawned with the `sidecar` option");
    }
    if (args.contains("args")) {
        const json& arguments = args["args"];
        const bool none = arguments.is_null() || (arguments.is_array() && arguments.empty());
        if (!none) {
            return refusal(std::string("arguments are not allowed for `") + engine_program +
                           "` on the configured shell scope");
        }
    }
    return spawn_request{*channel};
}

result<int> launch(const std::filesystem::path& executable, bridge::event_sink& sink,
                   bridge::channel_id channel) {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
    g_subprocess_launcher_set_child_setup(launcher, child_setup, nullptr, nullptr);
    host_pid = getpid();
    GError* failure = nullptr;
    GSubprocess* process = g_subprocess_launcher_spawn(launcher, &failure, executable.c_str(), nullptr);
    g_object_unref(launcher);
    if (process == nullptr) {
        error e = refusal(failure->message);
        g_error_free(failure);
        return e;
    }

    auto child = std::make_shared<child_process>();
    child->process = process;
    child->pid = std::atoi(g_subprocess_get_identifier(process));
    child->sink = &sink;
    child->channel = channel;
    child->in = g_subprocess_get_stdin_pipe(process);
    // A blocking pipe would stall the whole loop on a write larger than the pipe buffer.
    if (G_IS_UNIX_OUTPUT_STREAM(child->in)) {
        g_unix_set_fd_nonblocking(g_unix_output_stream_get_fd(G_UNIX_OUTPUT_STREAM(child->in)), TRUE,
                                  nullptr);
    }
    for (auto [pipe, stream] : {std::pair{g_subprocess_get_stdout_pipe(process), &child->out},
                                std::pair{g_subprocess_get_stderr_pipe(process), &child->err}}) {
        *stream = g_data_input_stream_new(pipe);
        g_data_input_stream_set_newline_type(*stream, G_DATA_STREAM_NEWLINE_TYPE_LF);
        g_buffered_input_stream_set_buffer_size(G_BUFFERED_INPUT_STREAM(*stream), 64 * 1024);
    }
    {
        std::lock_guard lock(children_mutex);
        children().emplace(child->pid, child);
    }
    read_next_line(child, child->out);
    read_next_line(child, child->err);
    g_subprocess_wait_async(process, nullptr, on_exit, hold(child));
    return child->pid;
}

result<std::string> buffer_arg(const json& args) {
    const json* buffer = args.is_object() && args.contains("buffer") ? &args["buffer"] : nullptr;
    auto wrong = [](const char* why) {
        return refusal(std::string("invalid args `buffer` for command `stdin_write`: ") + why);
    };
    if (buffer == nullptr) return wrong("command is missing required key");
    if (buffer->is_string()) return buffer->get<std::string>();
    if (!buffer->is_array()) return wrong("expected a string or an array of bytes");
    std::string bytes;
    bytes.reserve(buffer->size());
    for (const json& byte : *buffer) {
        if (!byte.is_number_integer() || byte.get<std::int64_t>() < 0 || byte.get<std::int64_t>() > 255) {
            return wrong("expected a string or an array of bytes");
        }
        bytes += static_cast<char>(byte.get<std::int64_t>());
    }
    return bytes;
}

}  // namespace

void kill_all_children() {
    std::lock_guard lock(children_mutex);
    for (const auto& [pid, child] : children()) {
        if (!child->exited) kill(-pid, SIGKILL);
    }
}

void register_process_commands(bridge::command_registry& registry, const facility_context& context) {
    // A write to an engine that has gone must fail that write, not end the host.
    std::signal(SIGPIPE, SIG_IGN);
    static const bool registered_exit_hook = [] { return std::atexit(kill_all_children) == 0; }();
    (void)registered_exit_hook;

    bridge::event_sink* sink = &context.events;
    const std::filesystem::path executable = context.paths.executable_dir / engine_program;

    registry.add("plugin:shell|spawn", [sink, executable](const json& args, bridge::reply answer) {
        auto request = check_spawn(args);
        if (!request) return answer.fail(request.failure().message);
        auto pid = launch(executable, *sink, request.value().channel);
        if (!pid) return answer.fail(pid.failure().message);
        answer.ok(pid.value());
    });

    registry.add("plugin:shell|stdin_write", [](const json& args, bridge::reply answer) {
        auto pid = bridge::integer_arg(args, "pid", "stdin_write");
        if (!pid) return answer.fail(pid.failure().message);
        auto bytes = buffer_arg(args);
        if (!bytes) return answer.fail(bytes.failure().message);
        const child_ptr child = find_child(pid.value());
        if (!child) return answer.fail("no running child process with pid " + std::to_string(pid.value()));
        child->writes.push_back({std::move(bytes.value()), answer});
        write_next(child);
    });

    registry.add("plugin:shell|kill", [](const json& args, bridge::reply answer) {
        auto cmd = bridge::string_arg(args, "cmd", "kill");
        if (!cmd) return answer.fail(cmd.failure().message);
        if (cmd.value() != "killChild") return answer.fail("unknown kill command: " + cmd.value());
        auto pid = bridge::integer_arg(args, "pid", "kill");
        if (!pid) return answer.fail(pid.failure().message);
        // A child that has already gone needs no kill: answering success keeps stop idempotent.
        if (const child_ptr child = find_child(pid.value()); child && !child->exited) {
            if (kill(-child->pid, SIGKILL) != 0) g_subprocess_force_exit(child->process);
        }
        answer.ok(nullptr);
    });
}

}  // namespace tandura::facilities
