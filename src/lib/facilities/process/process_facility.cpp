// The process commands: the launch scope, a bound on running engines, and each child's lines and exit as
// channel events, in order.
#include "lib/facilities/process/process_facility.hpp"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/json_text.hpp"
#include "lib/bridge/arguments.hpp"
#include "lib/facilities/ui_thread.hpp"
#include "lib/log/host_log.hpp"

namespace tandura::facilities {
namespace {

using bridge::json;

// Runs engine children for pages and keeps them in one table by pid, from their launch until their
// `ended` handler calls forget(). A spawn request passes check_spawn, then check_room, then
// launch, which connects the child's lines and exit to the page's channel; later writes and kills
// find the child again by its pid. Ending engines closes their input, kills what remains after a
// grace period, and posts the callback when the last pid of the group is forgotten. The launcher
// and the bundle folder sit in the same shared state and must be set before the children meant to
// use them start.
struct child_entry {
    std::shared_ptr<child_process> process;
    bridge::page_id page;
};

// Children being ended, with what runs once the last of them has gone.
struct ending {
    // Filled once when the ending begins, and only shrunk by forget(). A pid may be in several
    // groups at once, so overlapping calls to end_engines each get their own callback.
    std::set<int> pids;
    std::function<void()> ended;
};

// Touched on the main loop; the mutex only guards kill_all_children() called from elsewhere at exit. Never
// destroyed: the exit hook may still read it.
struct children_state {
    std::mutex mutex;
    // An entry stays after its child is killed, until the `ended` handler runs; till then it still
    // counts towards the limits.
    std::map<int, child_entry> table;
    std::vector<std::shared_ptr<ending>> endings;
    std::filesystem::path bundle;  // the bundle engines start on: empty for the engine's own
    child_launcher launch;
};

children_state& state() {
    // Never destroyed, on purpose (see above).
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* instance = new children_state;
    return *instance;
}

// Drops an ended child from the table and from each group waiting for it, and collects the
// callbacks of the groups this leaves empty.
void forget(int pid) {
    std::vector<std::function<void()>> done;
    {
        std::lock_guard lock(state().mutex);
        state().table.erase(pid);
        auto& waiting = state().endings;
        for (auto it = waiting.begin(); it != waiting.end();) {
            (*it)->pids.erase(pid);
            if ((*it)->pids.empty()) {
                done.push_back(std::move((*it)->ended));
                it = waiting.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Posted only after the lock is released: a callback may well call back into this code, and
    // the mutex is not recursive.
    for (auto& ended : done) post(std::move(ended));
}

// Hands out a shared pointer, so the child object outlives the lock even if forget() erases its
// entry while the caller still uses it. Null when the pid is not in the table.
std::shared_ptr<child_process> find_child(std::int64_t pid) {
    std::lock_guard lock(state().mutex);
    const auto it = state().table.find(static_cast<int>(pid));
    return it == state().table.end() ? nullptr : it->second.process;
}

error refusal(std::string message) {
    return {"process", std::move(message)};
}

// Refused before anything starts: a page holds one engine, plus the one it is replacing.
status check_room(bridge::page_id page) {
    std::lock_guard lock(state().mutex);
    std::size_t of_page = 0;
    // Counts killed children that have not ended yet, too. With two entries for the page, 2 >= 2
    // refuses a third.
    for (const auto& [pid, entry] : state().table) of_page += entry.page == page ? 1 : 0;
    if (of_page >= k_max_children_per_page) {
        return refusal("too many engine processes for this page: at most " +
                       std::to_string(k_max_children_per_page) + " may run at once");
    }
    if (state().table.size() >= k_max_children) {
        return refusal("too many engine processes: at most " + std::to_string(k_max_children) +
                       " may run at once");
    }
    return success();
}

// Argument decoding, then the launch scope: the engine, as a sidecar, without arguments.
result<bridge::channel_id> check_spawn(const json& args) {
    auto program = bridge::string_arg(args, "program", "spawn");
    if (!program) return program.failure();
    const auto channel =
        args.is_object() && args.contains("onEvent") ? bridge::parse_channel(args["onEvent"]) : std::nullopt;
    if (!channel) return refusal("invalid args `onEvent` for command `spawn`: expected a channel");

    if (program.value() != engine_program) {
        return refusal("program not allowed on the configured shell scope: " + program.value());
    }
    const json* options = args.contains("options") ? &args["options"] : nullptr;
    const bool sidecar = options != nullptr && options->is_object() && options->value("sidecar", false);
    if (!sidecar) {
        return refusal(std::string("the program `") + engine_program +
                       "` is a sidecar and must be spawned with the `sidecar` option");
    }
    if (args.contains("args")) {
        const json& arguments = args["args"];
        // A null and an empty array both count as no arguments; anything else is refused, even a
        // single empty string.
        const bool none = arguments.is_null() || (arguments.is_array() && arguments.empty());
        if (!none) {
            return refusal(std::string("arguments are not allowed for `") + engine_program +
                           "` on the configured shell scope");
        }
    }
    return *channel;
}

launch_spec engine_launch(const std::filesystem::path& executable, const std::filesystem::path& bundle_dir) {
    launch_spec spec{executable, {}, {}};
    // With an empty folder the variable is left out altogether, not set to an empty value, and the
    // engine falls back to its own bundle.
    if (!bundle_dir.empty()) spec.environment.emplace_back("TANDURA_BUNDLE_DIR", bundle_dir.string());
    return spec;
}

result<int> launch(const std::filesystem::path& executable, bridge::event_sink& sink,
                   bridge::channel_id channel, bridge::page_id page) {
    // Known once started; every handler runs later, on the loop.
    auto pid = std::make_shared<int>(0);
    child_handlers handlers;
    // The sink is captured by reference in each handler, so it must outlive the child.
    handlers.out = [&sink, channel](std::string_view line) {
        // A child can print any bytes, while JSON text has to be valid UTF-8, so the line is
        // converted before it is sent.
        sink.line_to_channel(channel, "Stdout", json_text::to_valid_utf8(line));
    };
    handlers.err = [&sink, channel](std::string_view line) {
        // Converted once for both uses; the log must come first, as the text is then moved into
        // the event.
        std::string text = json_text::to_valid_utf8(line);
        log::info("engine", text);
        sink.line_to_channel(channel, "Stderr", std::move(text));
    };
    handlers.failure = [&sink, channel](std::string message) {
        sink.to_channel(channel, json{{"event", "Error"}, {"payload", std::move(message)}});
    };
    handlers.ended = [&sink, channel, pid](exit_status status) {
        // Only one of the two is normally set: a clean exit gives code 0 and signal null, a
        // SIGKILL gives code null and signal 9.
        json payload = {{"code", status.code ? json(*status.code) : json(nullptr)},
                        {"signal", status.signal ? json(*status.signal) : json(nullptr)}};
        log::info("engine", "process ended (code " + payload["code"].dump() + ", signal " +
                                payload["signal"].dump() + ")");
        sink.to_channel(channel, json{{"event", "Terminated"}, {"payload", std::move(payload)}});
        // Comes after "Terminated" has been handed to the sink, so whoever waits for the engines
        // to end is called back only after the page's last event was sent.
        forget(*pid);
    };
    // The bundle is read at each launch, so a change reaches later engines and leaves running ones
    // as they are. The state's mutex must not be held here, because start_child locks it.
    auto started = start_child(engine_launch(executable, state().bundle), std::move(handlers));
    if (!started) return started.failure();
    *pid = started.value()->pid();
    // The entry is added after the start, yet forget() cannot come before it: handlers run on the
    // main loop, which does not turn until this call has returned.
    std::lock_guard lock(state().mutex);
    state().table.emplace(*pid, child_entry{std::move(started.value()), page});
    return *pid;
}

// Accepts a string, taken as its UTF-8 bytes, or an array of numbers, one for each byte. Nothing
// is written unless the whole buffer decodes.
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
        // The integer test comes first because reading 1.5 as an integer would quietly give 1.
        // Then -1 and 256 are refused, while 0 and 255 pass.
        if (!byte.is_number_integer() || byte.get<std::int64_t>() < 0 || byte.get<std::int64_t>() > 255) {
            return wrong("expected a string or an array of bytes");
        }
        bytes += static_cast<char>(byte.get<std::int64_t>());
    }
    return bytes;
}

}  // namespace

void use_child_launcher(child_launcher launch) {
    std::lock_guard lock(state().mutex);
    state().launch = std::move(launch);
}

result<std::shared_ptr<child_process>> start_child(const launch_spec& launch, child_handlers handlers) {
    child_launcher start;
    {
        std::lock_guard lock(state().mutex);
        // Copied under the lock and called outside it, so the mutex is not held while a program
        // starts.
        start = state().launch;
    }
    if (!start) return refusal("no child processes can be started here");
    return start(launch, std::move(handlers));
}

void kill_all_children(std::chrono::milliseconds limit) {
    // One deadline serves the whole table: with a limit of 1000 ms, a first child that takes 700
    // ms to go leaves 300 ms for the others together.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::lock_guard lock(state().mutex);
    // The lock is held through the waits and forget() takes the same mutex, so kill_and_reap must
    // not run a child's `ended` handler itself.
    for (const auto& [pid, entry] : state().table) entry.process->kill_and_reap(deadline);
}

void end_page_children(bridge::page_id page) {
    std::lock_guard lock(state().mutex);
    for (const auto& [pid, entry] : state().table) {
        // Only kills: the entry is removed by forget() once the child has ended, so the loop does
        // not change the table it walks.
        if (entry.page == page) entry.process->kill_group();
    }
}

void end_engines(std::function<void()> ended, std::chrono::milliseconds grace) {
    auto group = std::make_shared<ending>();
    group->ended = std::move(ended);
    {
        std::lock_guard lock(state().mutex);
        for (const auto& [pid, entry] : state().table) {
            group->pids.insert(pid);
            // An engine ends by itself at the end of its input.
            entry.process->close_input();
        }
        // Done under the same lock as the collection of pids, so no child can be forgotten between
        // the two and leave the group waiting for a pid that is already gone.
        if (!group->pids.empty()) state().endings.push_back(group);
    }
    if (group->pids.empty()) {
        // With nothing running no forget() will ever complete the group, so the callback is posted
        // here.
        post(std::move(group->ended));
        return;
    }
    // Only this group's children are killed: engines started since then are not part of it.
    post_after(grace, [group] {
        std::lock_guard lock(state().mutex);
        // forget() has already taken out the children that ended. If 41 and 42 were running and 41
        // left in time, only 42 is killed here; its own `ended` handler then empties the group and
        // posts the callback, which this timer never does itself.
        for (const int pid : group->pids) {
            if (const auto it = state().table.find(pid); it != state().table.end())
                it->second.process->kill_group();
        }
    });
}

void end_all_children(std::function<void()> ended, std::chrono::milliseconds grace) {
    end_engines(std::move(ended), grace);
}

void use_engine_bundle(std::filesystem::path bundle_dir) {
    state().bundle = std::move(bundle_dir);
}

void check_engine_bundle(const std::filesystem::path& helper_dir, const std::filesystem::path& bundle_dir,
                         std::function<void(status)> done) {
    struct probe {
        std::string said;  // the engine's refusal, when it gives one
        std::function<void(status)> done;
    };
    // Shared by the handlers, which outlive this call: `out` stores the refusal and `ended` reads
    // it.
    auto checking = std::make_shared<probe>(probe{{}, std::move(done)});
    child_handlers handlers;
    handlers.out = [checking](std::string_view line) {
        // Parsing without exceptions turns a line that is not JSON into a discarded value, which
        // is no object, so ordinary output is ignored.
        const json refused = json::parse(line, nullptr, false);
        if (refused.is_object() && refused.contains("error") && refused["error"].is_object()) {
            checking->said = refused["error"].value("message", "");
        }
    };
    handlers.err = [](std::string_view /*line*/) {};
    handlers.ended = [checking](exit_status exited) {
        // A child ended by a signal has no code, and an empty optional never equals 0, so it
        // counts as a refusal as well.
        if (exited.code == 0) return checking->done(success());
        const std::string why = checking->said.empty() ? "the engine did not start on it" : checking->said;
        checking->done(refusal("the programme's model cannot be used: " + why));
    };
    const auto executable = helper_dir / std::filesystem::path(engine_program).filename();
    // This child is not entered in the table, so it takes no room from the pages and no ending
    // waits for it.
    auto started = start_child(engine_launch(executable, bundle_dir), std::move(handlers));
    if (!started) return checking->done(started.failure());
    // With no request to answer, an engine that accepted its bundle exits at once with success. Its pipes
    // keep it alive until it has ended.
    started.value()->close_input();
}

void register_process_commands(bridge::command_registry& registry, const facility_context& context) {
    // The static is initialised on the first call only, so registering the commands again adds no
    // second exit hook.
    static const bool registered_exit_hook = [] { return std::atexit([] { kill_all_children(); }) == 0; }();
    (void)registered_exit_hook;

    bridge::event_sink* sink = &context.events;
    // Only the last component is used: "binaries/tandura-final-v1" becomes "tandura-final-v1" in
    // the helper directory.
    const std::filesystem::path executable =
        context.paths.helper_dir / std::filesystem::path(engine_program).filename();

    registry.add("plugin:shell|spawn", [sink, executable](const json& args, const bridge::reply& answer) {
        auto channel = check_spawn(args);
        if (!channel) return answer.fail(channel.failure().message);
        // The check lets go of the lock before launch takes it again, so the limits hold only
        // because spawns run one after another on the main loop's thread.
        if (auto room = check_room(answer.page()); !room) return answer.fail(room.failure().message);
        auto pid = launch(executable, *sink, channel.value(), answer.page());
        if (!pid) return answer.fail(pid.failure().message);
        answer.ok(pid.value());
    });

    registry.add("plugin:shell|stdin_write", [](const json& args, const bridge::reply& answer) {
        auto pid = bridge::integer_arg(args, "pid", "stdin_write");
        if (!pid) return answer.fail(pid.failure().message);
        auto bytes = buffer_arg(args);
        if (!bytes) return answer.fail(bytes.failure().message);
        const auto child = find_child(pid.value());
        if (!child) return answer.fail("no running child process with pid " + std::to_string(pid.value()));
        // The reply is copied into the callback, and the page gets its answer when the outcome of
        // the write is known, not when it is queued.
        child->write(std::move(bytes.value()), [answer](const status& written) {
            if (written) {
                answer.ok(nullptr);
            } else {
                answer.fail(written.failure().message);
            }
        });
    });

    registry.add("plugin:shell|kill", [](const json& args, const bridge::reply& answer) {
        auto cmd = bridge::string_arg(args, "cmd", "kill");
        if (!cmd) return answer.fail(cmd.failure().message);
        if (cmd.value() != "killChild") return answer.fail("unknown kill command: " + cmd.value());
        auto pid = bridge::integer_arg(args, "pid", "kill");
        if (!pid) return answer.fail(pid.failure().message);
        // A child that has already gone needs no kill: answering success keeps stop idempotent.
        if (const auto child = find_child(pid.value())) child->kill_group();
        answer.ok(nullptr);
    });
}

}  // namespace tandura::facilities
