// Worker connections to the workspace database and the page's SQL commands on them.
#include "lib/facilities/sql/sql_facility.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/sqlite.hpp"
#include "lib/bridge/arguments.hpp"
#include "lib/facilities/sql/connection_guard.hpp"
#include "lib/facilities/sql/sql_failure.hpp"
#include "lib/facilities/sql/statements.hpp"
#include "lib/facilities/sql/workspace_file.hpp"
#include "lib/worker_pool.hpp"

namespace tandura::facilities {

using connections = worker_pool<sql::connection>;

// Every change goes through the one writer, in the order the page sent it, so back-to-back writes commit in
// that order and `lastInsertId` is the writer's own. Reads run beside it on read-only connections.
struct workspace {
    std::filesystem::path file;
    std::unique_ptr<connections> writer;
    std::unique_ptr<connections> readers;
    std::optional<sql::workspace_recovery> recovery;
};

namespace {

using bridge::json;

constexpr int reader_count = 2;

// Never destroyed at exit: worker threads must not be joined during static destruction.
struct facility_state {
    std::mutex mutex;
    std::shared_ptr<workspace> open;
    std::optional<sql::workspace_recovery> recovery;
};

facility_state& state() {
    static auto* instance = new facility_state;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
    return *instance;
}

std::shared_ptr<workspace> current_workspace() {
    std::lock_guard lock(state().mutex);
    return state().open;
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

// The preloaded database, or the refusal for any other name.
result<std::shared_ptr<workspace>> loaded_database(const json& args, const char* command) {
    auto db = bridge::string_arg(args, "db", command);
    if (!db) return db.failure();
    auto open = current_workspace();
    if (db.value() != workspace_database_url || !open) {
        return sql::failure(sql::failure_code::argument, "database " + db.value() + " is not loaded");
    }
    return open;
}

using statement_runner = result<std::string> (*)(sql::connection&, std::string_view, const json&);

bridge::command statement_command(const char* command, statement_runner run, bool writes) {
    return [command, run, writes](const json& args, const bridge::reply& answer) {
        auto open = loaded_database(args, command);
        if (!open) return fail(answer, open.failure());
        auto query = bridge::string_arg(args, "query", command);
        if (!query) return fail(answer, query.failure());
        auto values = bridge::array_arg(args, "values", command);
        if (!values) return fail(answer, values.failure());
        connections& runner = writes ? *open.value()->writer : *open.value()->readers;
        runner.submit([run, answer, query = std::move(query.value()),
                       values = std::move(values.value())](sql::connection& db) {
            auto produced = run(db, query, values);
            if (produced) {
                answer.ok_raw(std::move(produced.value()));
            } else {
                fail(answer, produced.failure());
            }
        });
    };
}

}  // namespace

result<std::shared_ptr<workspace>> open_workspace_file(const std::filesystem::path& file) {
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
    return open;
}

void use_workspace(std::shared_ptr<workspace> open) {
    std::shared_ptr<workspace> previous;
    std::lock_guard lock(state().mutex);
    state().recovery = open->recovery;
    previous = std::exchange(state().open, std::move(open));
    // Statements already sent to the previous file still run there; its last reference joins its workers.
}

std::filesystem::path workspace_file() {
    std::lock_guard lock(state().mutex);
    return state().open ? state().open->file : std::filesystem::path();
}

status start_sql_facility(const facility_context& context, const std::filesystem::path& file) {
    stop_sql_facility();
    const std::filesystem::path& directory = context.paths.config_dir;
    if (directory.empty()) return start_failure("the configuration directory cannot be determined");
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec)
        return start_failure("cannot create the configuration directory " + directory.string() + ": " +
                             ec.message());
    auto open = open_workspace_file(file.empty() ? directory / workspace_database_file : file);
    if (!open) return open.failure();
    use_workspace(std::move(open.value()));
    return success();
}

void stop_sql_facility() {
    std::shared_ptr<workspace> open;
    {
        std::lock_guard lock(state().mutex);
        open = std::move(state().open);
        state().recovery.reset();
    }
    // Statements already sent still run; the last reference (possibly a command in flight) joins the
    // workers.
}

std::optional<sql::workspace_recovery> workspace_recovery() {
    std::lock_guard lock(state().mutex);
    return state().recovery;
}

void register_sql_commands(bridge::command_registry& registry, const facility_context& /*context*/) {
    registry.add("plugin:sql|load", [](const json& args, const bridge::reply& answer) {
        auto open = loaded_database(args, "load");
        if (!open) return fail(answer, open.failure());
        // Opened and migrated at start-up: loading only names it.
        answer.ok(workspace_database_url);
    });
    registry.add("plugin:sql|execute", statement_command("execute", &sql::execute_statement, true));
    registry.add("plugin:sql|select", statement_command("select", &sql::select_rows, false));
    registry.add("plugin:sql|close", [](const json& args, const bridge::reply& answer) {
        if (args.is_object() && args.contains("db")) {
            auto open = loaded_database(args, "close");
            if (!open) return fail(answer, open.failure());
        }
        // The workspace stays open for the life of the process; there is nothing to release early.
        answer.ok(true);
    });
}

}  // namespace tandura::facilities
