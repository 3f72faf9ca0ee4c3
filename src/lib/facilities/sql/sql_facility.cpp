// Worker connections to the workspace database and the page's SQL commands on them.
#include "lib/facilities/sql/sql_facility.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/sqlite.hpp"
#include "lib/bridge/arguments.hpp"
#include "lib/facilities/sql/migrations.hpp"
#include "lib/facilities/sql/statements.hpp"

namespace tandura::facilities {
namespace {

using bridge::json;
using task = std::function<void(sql::connection&)>;

constexpr int worker_count = 2;
constexpr int busy_timeout_ms = 5000;

// Each thread owns one connection; statements from the page are taken in order by whichever is free.
class worker_pool {
public:
    explicit worker_pool(std::vector<sql::connection> connections) {
        for (auto& db : connections) {
            m_threads.emplace_back([this, db = std::move(db)]() mutable { work(db); });
        }
    }
    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    ~worker_pool() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (auto& thread : m_threads) thread.join();
    }

    void submit(task job) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(job));
        }
        m_ready.notify_one();
    }

private:
    void work(sql::connection& db) {
        for (;;) {
            task job;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_queue.empty()) return;  // stopping, and everything sent has run
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            job(db);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<task> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// Never destroyed at exit: worker threads must not be joined during static destruction.
struct facility_state {
    std::mutex mutex;
    std::shared_ptr<worker_pool> pool;
};

facility_state& state() {
    static auto* instance = new facility_state;
    return *instance;
}

std::shared_ptr<worker_pool> current_pool() {
    std::lock_guard lock(state().mutex);
    return state().pool;
}

error start_failure(std::string message) {
    return {"sql", std::move(message)};
}

result<sql::connection> open_workspace(const std::string& path) {
    auto opened =
        sql::connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (!opened)
        return start_failure("cannot open the workspace database " + path + ": " + opened.failure().message);
    sql::connection& db = opened.value();
    if (auto set = db.busy_timeout(busy_timeout_ms); !set) return set.failure();
    // Committed statements must survive a power cut, not only a crash of the host.
    if (auto set = db.exec("PRAGMA synchronous=FULL"); !set) return set.failure();
    return opened;
}

// The preloaded database, or the refusal text for any other name.
result<std::shared_ptr<worker_pool>> loaded_database(const json& args, const char* command) {
    auto db = bridge::string_arg(args, "db", command);
    if (!db) return db.failure();
    auto pool = current_pool();
    if (db.value() != workspace_database_url || !pool) {
        return error{"sql", "database " + db.value() + " is not loaded"};
    }
    return pool;
}

using statement_runner = result<std::string> (*)(sql::connection&, std::string_view, const json&);

bridge::command statement_command(const char* command, statement_runner run) {
    return [command, run](const json& args, bridge::reply answer) {
        auto pool = loaded_database(args, command);
        if (!pool) return answer.fail(pool.failure().message);
        auto query = bridge::string_arg(args, "query", command);
        if (!query) return answer.fail(query.failure().message);
        auto values = bridge::array_arg(args, "values", command);
        if (!values) return answer.fail(values.failure().message);
        pool.value()->submit([run, answer, query = std::move(query.value()),
                              values = std::move(values.value())](sql::connection& db) {
            auto produced = run(db, query, values);
            if (produced) {
                answer.ok_raw(std::move(produced.value()));
            } else {
                answer.fail(produced.failure().message);
            }
        });
    };
}

}  // namespace

status start_sql_facility(const facility_context& context) {
    stop_sql_facility();
    const std::filesystem::path& directory = context.paths.config_dir;
    if (directory.empty()) return start_failure("the configuration directory cannot be determined");
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec)
        return start_failure("cannot create the configuration directory " + directory.string() + ": " +
                             ec.message());
    const std::string path = (directory / workspace_database_file).string();

    auto first = open_workspace(path);
    if (!first) return first.failure();
    if (auto migrated = sql::migrate(first.value()); !migrated) return migrated.failure();
    // After migrating, so a refused file keeps its journal mode; WAL lets readers and the writer overlap.
    if (auto set = first.value().exec("PRAGMA journal_mode=WAL"); !set) return set.failure();

    std::vector<sql::connection> connections;
    connections.push_back(std::move(first.value()));
    while (connections.size() < worker_count) {
        auto more = open_workspace(path);
        if (!more) return more.failure();
        connections.push_back(std::move(more.value()));
    }
    auto pool = std::make_shared<worker_pool>(std::move(connections));
    std::lock_guard lock(state().mutex);
    state().pool = std::move(pool);
    return success();
}

void stop_sql_facility() {
    std::shared_ptr<worker_pool> pool;
    {
        std::lock_guard lock(state().mutex);
        pool = std::move(state().pool);
    }
    // Queued statements still run; the last reference (possibly a command in flight) joins the workers.
}

void register_sql_commands(bridge::command_registry& registry, const facility_context&) {
    registry.add("plugin:sql|load", [](const json& args, bridge::reply answer) {
        auto pool = loaded_database(args, "load");
        if (!pool) return answer.fail(pool.failure().message);
        // Opened and migrated at start-up: loading only names it.
        answer.ok(workspace_database_url);
    });
    registry.add("plugin:sql|execute", statement_command("execute", &sql::execute_statement));
    registry.add("plugin:sql|select", statement_command("select", &sql::select_rows));
    registry.add("plugin:sql|close", [](const json& args, bridge::reply answer) {
        if (args.is_object() && args.contains("db")) {
            auto pool = loaded_database(args, "close");
            if (!pool) return answer.fail(pool.failure().message);
        }
        // The workspace stays open for the life of the process; there is nothing to release early.
        answer.ok(true);
    });
}

}  // namespace tandura::facilities
