// Worker connections to the workspace database, the page's SQL commands on them, and whole-file backup and
// restore.
#include "lib/facilities/sql/sql_facility.hpp"

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "common/sqlite.hpp"
#include "lib/atomic_file.hpp"
#include "lib/bridge/arguments.hpp"
#include "lib/facilities/sql/automatic_backups.hpp"
#include "lib/facilities/sql/connection_guard.hpp"
#include "lib/facilities/sql/sql_failure.hpp"
#include "lib/facilities/sql/statement_budget.hpp"
#include "lib/facilities/sql/statements.hpp"
#include "lib/facilities/sql/workspace_copy.hpp"
#include "lib/facilities/sql/workspace_file.hpp"
#include "lib/facilities/sql/workspace_leftovers.hpp"
#include "lib/facilities/sql/workspace_marker.hpp"
#include "lib/facilities/sql/workspace_restore.hpp"
#include "lib/worker_pool.hpp"

namespace tandura::facilities {

namespace fs = std::filesystem;
using connections = worker_pool<sql::connection>;

// Every change goes through the one writer, in the order the page sent it, so back-to-back writes commit in
// that order and `lastInsertId` is the writer's own. Reads run beside it on read-only connections.
struct workspace {
    // First, so it ends last: the file is marked closed once every connection has closed.
    std::shared_ptr<sql::workspace_session> session;
    fs::path file;
    std::unique_ptr<connections> writer;
    std::unique_ptr<connections> readers;
    std::optional<sql::workspace_recovery> recovery;
    bool fully_checked = true;
};

namespace {

using bridge::json;

constexpr int reader_count = 2;
// At shut-down, statements already sent get this long to finish; one still running then is stopped.
constexpr std::chrono::milliseconds k_stop_grace{200};

// Never destroyed at exit: worker threads must not be joined during static destruction.
struct facility_state {
    std::mutex mutex;
    std::shared_ptr<workspace> open;
    std::optional<sql::workspace_recovery> recovery;
    // Restores run here, one at a time, off the main loop.
    std::unique_ptr<worker_pool<std::monostate>> maintenance;
    // While a restore swaps the file, work that needs the workspace waits here, in arrival order.
    bool restoring = false;
    std::vector<std::function<void()>> held;
    // Commands that took the open workspace and have not let it go; a restore closes the file once none is
    // left, told by `released`.
    int in_use = 0;
    std::condition_variable released;
};

facility_state& state() {
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* instance = new facility_state;
    return *instance;
}

error start_failure(std::string message) {
    return {"sql", std::move(message)};
}

void fail(const bridge::reply& answer, const error& failure) {
    answer.fail_value({{"code", failure.code}, {"message", failure.message}});
}

result<sql::connection> open_reader(const std::string& path) {
    auto opened = sql::connection::open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!opened) {
        return start_failure("cannot open the workspace database " + path + ": " + opened.failure().message);
    }
    if (auto set = opened.value().busy_timeout(sql::workspace_busy_timeout_ms); !set) return set.failure();
    if (auto guarded = sql::guard_connection(opened.value()); !guarded) return guarded.failure();
    return opened;
}

// Counts one command holding the open workspace, from its construction (under the state's lock) to its end.
class workspace_use {
public:
    workspace_use() { ++state().in_use; }
    workspace_use(const workspace_use&) = delete;
    workspace_use(workspace_use&&) = delete;
    workspace_use& operator=(const workspace_use&) = delete;
    workspace_use& operator=(workspace_use&&) = delete;
    ~workspace_use() {
        {
            std::lock_guard lock(state().mutex);
            --state().in_use;
        }
        state().released.notify_all();
    }
};

// Runs `work` with the open workspace (null when none is open) now, or once a restore in progress has
// ended.
void with_workspace(std::function<void(const std::shared_ptr<workspace>&)> work) {
    // Declared first, so it ends after `open` has let go.
    std::optional<workspace_use> use;
    std::shared_ptr<workspace> open;
    {
        std::lock_guard lock(state().mutex);
        if (state().restoring) {
            state().held.emplace_back(
                [work = std::move(work)]() mutable { with_workspace(std::move(work)); });
            return;
        }
        open = state().open;
        use.emplace();
    }
    work(open);
}

using workspace_command = std::function<void(const json& args, const bridge::reply& answer, workspace& open)>;

// A command on the preloaded database; any other name is refused.
bridge::command on_workspace(const char* command, workspace_command run) {
    return [command, run = std::move(run)](const json& args, const bridge::reply& answer) {
        auto db = bridge::string_arg(args, "db", command);
        if (!db) return fail(answer, db.failure());
        with_workspace([run, args, answer, name = db.value()](const std::shared_ptr<workspace>& open) {
            if (name != workspace_database_url || !open) {
                return fail(answer,
                            sql::failure(sql::failure_code::argument, "database " + name + " is not loaded"));
            }
            run(args, answer, *open);
        });
    };
}

using statement_runner = result<std::string> (*)(sql::connection&, std::string_view, const json&,
                                                 const sql::statement_limits&);

bridge::command statement_command(const char* command, statement_runner run, bool writes) {
    return on_workspace(
        command, [command, run, writes](const json& args, const bridge::reply& answer, workspace& open) {
            auto query = bridge::string_arg(args, "query", command);
            if (!query) return fail(answer, query.failure());
            auto values = bridge::array_arg(args, "values", command);
            if (!values) return fail(answer, values.failure());
            connections& runner = writes ? *open.writer : *open.readers;
            runner.submit([run, answer, query = std::move(query.value()),
                           values = std::move(values.value())](sql::connection& db) {
                auto produced = run(db, query, values, sql::statement_limits{});
                if (produced) {
                    answer.ok_raw(std::move(produced.value()));
                } else {
                    fail(answer, produced.failure());
                }
            });
        });
}

std::string iso_time(std::chrono::system_clock::time_point now) {
    const std::string stamp = sql::file_timestamp(now);  // 20250601T083000Z
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 5) + ":" +
           stamp.substr(11, 2) + ":" + stamp.substr(13);
}

status stamp_backup(sql::connection& copy, const std::string& programme,
                    std::chrono::system_clock::time_point now) {
    auto stamp = copy.prepare(
        "INSERT OR REPLACE INTO workspace_info (key, value) VALUES (?1, ?2), ('backed_up_at', ?3)");
    if (!stamp) return stamp.failure();
    if (auto bound = stamp.value().bind_text(1, sql::programme_id_key); !bound) return bound;
    if (auto bound = stamp.value().bind_text(2, programme); !bound) return bound;
    if (auto bound = stamp.value().bind_text(3, iso_time(now)); !bound) return bound;
    return stamp.value().run();
}

fs::path with_suffix(const fs::path& file, std::string_view suffix) {
    return {file.native() + std::string(suffix)};
}

fs::path unused_name(const fs::path& stem) {
    fs::path name = stem;
    for (int n = 2; fs::exists(name); ++n) name = stem.native() + "-" + std::to_string(n);
    return name;
}

// With every connection closed: keeps the current file aside as a copy, renames the checked backup over it
// and opens the connections again. On any failure the workspace is the one that was open before.
result<std::shared_ptr<workspace>> swap_in(const fs::path& file, const fs::path& staged,
                                           const fs::path& kept) {
    const auto reopen_previous = [&](const std::string& why) -> result<std::shared_ptr<workspace>> {
        std::error_code ec;
        fs::remove(staged, ec);
        auto previous = open_workspace_file(file);
        if (!previous)
            return error{"sql",
                         why + "; the workspace could not be opened again: " + previous.failure().message};
        return error{"sql", why};
    };
    // Were the host stopped from here on, the next start can tell whether `kept` is a leftover.
    if (auto noted = sql::note_restore(file, kept); !noted) {
        return reopen_previous("could not record the restore: " + noted.failure().message);
    }
    // Read-write, so SQLite folds the log back into the file when the copy's connection closes.
    if (auto copied = sql::copy_database_file(file, kept, SQLITE_OPEN_READWRITE); !copied) {
        return reopen_previous("could not keep a copy of the current workspace: " + copied.failure().message);
    }
    // Whatever log is left belongs to the old file: SQLite must not replay it into the new one.
    std::error_code ec;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(with_suffix(file, suffix), ec);
    fs::rename(staged, file, ec);
    if (ec) return reopen_previous("could not put the backup in place: " + ec.message());
    sync_directory(file.parent_path());
    // What the marker says of the replaced file says nothing of the restored one.
    sql::forget_marker(file);
    auto opened = open_workspace_file(file);
    if (opened) return opened;
    // The copy taken a moment ago is the workspace as it was.
    const std::string why = "the restored workspace could not be opened: " + opened.failure().message;
    if (auto back = sql::copy_database_file(kept, file); !back) {
        return error{"sql",
                     why + "; putting the previous workspace back failed too: " + back.failure().message};
    }
    return reopen_previous(why);
}

// Ends holding work back, opening `restored` (or nothing) first, then runs what was held in arrival order.
void end_hold(std::shared_ptr<workspace> restored) {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(state().mutex);
        if (restored) {
            // What start-up found in the replaced file says nothing of the restored one.
            state().recovery = restored->recovery;
            state().open = std::move(restored);
        }
        state().restoring = false;
        held.swap(state().held);
    }
    for (auto& work : held) work();
}

void run_restore(const fs::path& source, const restore_request& request,
                 const std::function<void(result<restore_outcome>)>& done) {
    std::shared_ptr<workspace> previous;
    {
        std::lock_guard lock(state().mutex);
        previous = state().open;
    }
    if (!previous) return done(error{"sql", "the workspace is not open"});
    const fs::path file = previous->file;
    auto staged = sql::stage_backup(
        {source, sql::restore_staging(file), request.active_programme, request.accept_other_programme});
    if (!staged) return done(staged.failure());

    // Another programme's workspace may have been put in use while the copy was checked: then nothing
    // changes.
    bool switched = false;
    {
        std::lock_guard lock(state().mutex);
        switched = state().open != previous;
        if (!switched) {
            state().restoring = true;
            state().open.reset();
        }
    }
    if (switched) {
        std::error_code ec;
        fs::remove(staged.value().file, ec);
        return done(error{"sql", "the workspace changed while the backup was checked; nothing was restored"});
    }
    // A command that took the workspace just before the hold has submitted its statement by the time it lets
    // go; closing runs every statement already submitted. No new command takes it while the hold lasts.
    {
        std::unique_lock lock(state().mutex);
        state().released.wait(lock, [] { return state().in_use == 0; });
    }
    previous.reset();

    const fs::path kept =
        unused_name(with_suffix(file, ".before-restore-" + sql::file_timestamp(request.now)));
    auto swapped = swap_in(file, staged.value().file, kept);
    sql::end_restore_note(file);
    end_hold(swapped ? swapped.value() : nullptr);
    if (!swapped) return done(swapped.failure());
    done(restore_outcome{kept, staged.value().programme});
}

}  // namespace

result<std::shared_ptr<workspace>> open_workspace_file(const fs::path& file) {
    auto opened = sql::open_workspace(file, std::chrono::system_clock::now());
    if (!opened) return opened.failure();
    sql::connection& writer = opened.value().db;
    if (auto guarded = sql::guard_connection(writer); !guarded) return guarded.failure();

    std::vector<sql::connection> readers;
    while (readers.size() < reader_count) {
        auto reader = open_reader(file.string());
        if (!reader) return reader.failure();
        readers.push_back(std::move(reader.value()));
    }
    auto open = std::make_shared<workspace>();
    open->file = file;
    std::vector<sql::connection> writers;
    writers.push_back(std::move(writer));
    open->writer = std::make_unique<connections>(std::move(writers));
    open->readers = std::make_unique<connections>(std::move(readers));
    open->recovery = std::move(opened.value().recovery);
    open->session = std::move(opened.value().session);
    open->fully_checked = opened.value().fully_checked;
    return open;
}

void use_workspace(std::shared_ptr<workspace> open) {
    std::shared_ptr<workspace> previous;
    std::lock_guard lock(state().mutex);
    // A restore in progress ends first, on the file it was replacing.
    if (state().restoring) {
        state().held.emplace_back([open = std::move(open)]() mutable { use_workspace(std::move(open)); });
        return;
    }
    state().recovery = open->recovery;
    previous = std::exchange(state().open, std::move(open));
    // Statements already sent to the previous file still run there; its last reference joins its workers.
}

fs::path workspace_file() {
    std::lock_guard lock(state().mutex);
    return state().open ? state().open->file : fs::path();
}

status start_sql_facility(const facility_context& context, const fs::path& file) {
    stop_sql_facility();
    const fs::path& directory = context.paths.config_dir;
    if (directory.empty()) return start_failure("the configuration directory cannot be determined");
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec)
        return start_failure("cannot create the configuration directory " + directory.string() + ": " +
                             ec.message());
    auto open = open_workspace_file(file.empty() ? directory / workspace_database_file : file);
    if (!open) return open.failure();
    use_workspace(std::move(open.value()));

    std::vector<std::monostate> one(1);
    auto maintenance = std::make_unique<worker_pool<std::monostate>>(std::move(one));
    std::lock_guard lock(state().mutex);
    state().maintenance = std::move(maintenance);
    return success();
}

void stop_sql_facility() {
    // Joining the workers below must not wait on a statement that never ends.
    sql::stop_statements_after(k_stop_grace);
    std::unique_ptr<worker_pool<std::monostate>> maintenance;
    {
        std::lock_guard lock(state().mutex);
        maintenance = std::move(state().maintenance);
    }
    // A restore in progress finishes first.
    maintenance.reset();
    std::shared_ptr<workspace> open;
    {
        std::lock_guard lock(state().mutex);
        open = std::move(state().open);
        state().recovery.reset();
    }
    // Statements already sent still run, within the grace; the last reference (here, unless a command on
    // another thread holds it for a moment) joins the workers.
    open.reset();
    sql::allow_statements();
}

std::optional<sql::workspace_recovery> workspace_recovery() {
    std::lock_guard lock(state().mutex);
    return state().recovery;
}

namespace {

// After every change already sent to `open`, on its writer.
void back_up(workspace& open, fs::path target, std::string programme, std::function<void(status)> done) {
    open.writer->submit([file = open.file, target = std::move(target), programme = std::move(programme),
                         done = std::move(done)](sql::connection& db) {
        const auto now = std::chrono::system_clock::now();
        // The next start removes the half-written copy, were the host stopped before it is done.
        if (auto noted = sql::note_backup(file, target); !noted) return done(noted.failure());
        auto copied = sql::copy_database(db, target, [&programme, now](sql::connection& copy) {
            return stamp_backup(copy, programme, now);
        });
        sql::end_backup_note(file);
        done(copied);
    });
}

}  // namespace

void backup_workspace(fs::path target, std::string programme, std::function<void(status)> done) {
    with_workspace([target = std::move(target), programme = std::move(programme),
                    done = std::move(done)](const std::shared_ptr<workspace>& open) {
        if (!open) return done(error{"sql", "the workspace is not open"});
        back_up(*open, target, programme, done);
    });
}

namespace {

void run_upkeep(const upkeep_request& request,
                const std::function<void(const sql::workspace_recovery&)>& found,
                const std::function<void(result<std::optional<fs::path>>)>& done) {
    std::shared_ptr<workspace> open;
    std::optional<sql::workspace_recovery> recovery;
    {
        std::lock_guard lock(state().mutex);
        open = state().open;
        recovery = state().recovery;
    }
    if (!open) return done(error{"sql", "the workspace is not open"});
    if (!recovery && !open->fully_checked) {
        auto checked = sql::check_integrity_fully(open->file);
        if (!checked && checked.failure().code != "damaged") return done(checked.failure());
        if (!checked) {
            recovery =
                sql::workspace_recovery{sql::recovery_kind::unsound, {}, {}, checked.failure().message, {}};
            bool in_use = false;
            {
                std::lock_guard lock(state().mutex);
                in_use = state().open == open;
                if (in_use) state().recovery = recovery;
            }
            // Of a workspace no longer in use, the page has nothing to be told.
            if (in_use) found(*recovery);
        }
    }
    // A copy begun now would hold up the end of the host.
    if (recovery || sql::statements_stopping()) return done(std::optional<fs::path>());

    std::error_code ec;
    fs::create_directories(request.backups, ec);
    if (ec) return done(error{"io", "cannot create " + request.backups.string() + ": " + ec.message()});
    const fs::path target = sql::automatic_backup_file(request.backups, sql::file_timestamp(request.now));
    std::promise<status> copied;
    // This workspace, even if another programme's has been put in use since: the copy goes to its folder.
    back_up(*open, target, request.programme,
            [&copied](const status& written) { copied.set_value(written); });
    if (auto written = copied.get_future().get(); !written) return done(written.failure());
    sql::prune_automatic_backups(request.backups);
    done(std::optional<fs::path>(target));
}

}  // namespace

void keep_workspace_sound(upkeep_request request, std::function<void(const sql::workspace_recovery&)> found,
                          std::function<void(result<std::optional<fs::path>>)> done) {
    {
        std::lock_guard lock(state().mutex);
        if (state().maintenance) {
            state().maintenance->submit(
                [request = std::move(request), found = std::move(found),
                 done = std::move(done)](std::monostate&) { run_upkeep(request, found, done); });
            return;
        }
    }
    done(error{"sql", "the workspace is not open"});
}

void restore_workspace(fs::path source, restore_request request,
                       std::function<void(result<restore_outcome>)> done) {
    {
        std::lock_guard lock(state().mutex);
        if (state().maintenance) {
            state().maintenance->submit(
                [source = std::move(source), request = std::move(request),
                 done = std::move(done)](std::monostate&) { run_restore(source, request, done); });
            return;
        }
    }
    done(error{"sql", "the workspace is not open"});
}
void register_sql_commands(bridge::command_registry& registry, const facility_context& /*context*/) {
    // Opened and migrated at start-up: loading only names it.
    registry.add("plugin:sql|load",
                 on_workspace("load", [](const json&, const bridge::reply& answer, workspace&) {
                     answer.ok(workspace_database_url);
                 }));
    registry.add("plugin:sql|execute", statement_command("execute", &sql::execute_statement, true));
    registry.add("plugin:sql|select", statement_command("select", &sql::select_rows, false));
    registry.add("plugin:sql|close", [](const json& args, const bridge::reply& answer) {
        // The workspace stays open for the life of the process; there is nothing to release early.
        if (!args.is_object() || !args.contains("db")) return answer.ok(true);
        on_workspace("close", [](const json&, const bridge::reply& ok, workspace&) { ok.ok(true); })(args,
                                                                                                     answer);
    });
}

}  // namespace tandura::facilities
