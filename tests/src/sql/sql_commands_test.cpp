// The page's SQL commands, called through their registered handlers against a started workspace database.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/sql/sql_facility.hpp"

namespace tandura::facilities {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct null_sink : bridge::event_sink {
    void to_channel(bridge::channel_id, bridge::json) override {}
};

struct answer {
    bool ok;
    json value;
};

constexpr const char* insert_candidate =
    "INSERT INTO candidates (id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, "
    "updated_at, analysis_json) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)";

class sql_commands : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tandura-sql-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_paths.config_dir = m_root;
        auto started = start_sql_facility({m_paths, m_sink});
        ASSERT_TRUE(started) << started.failure().message;
        register_sql_commands(m_registry, {m_paths, m_sink});
    }
    void TearDown() override {
        stop_sql_facility();
        fs::remove_all(m_root);
    }

    // Calls a command and waits for its answer, which may come from a worker thread.
    answer call(const std::string& name, const json& args) {
        const bridge::command* command = m_registry.find(name);
        EXPECT_NE(command, nullptr) << name;
        if (command == nullptr) return {false, nullptr};
        auto promise = std::make_shared<std::promise<answer>>();
        auto future = promise->get_future();
        (*command)(args, bridge::reply([promise](bool ok, std::string text) {
                       promise->set_value({ok, json::parse(text)});
                   }));
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return future.get();
    }

    answer execute(const std::string& query, const json& values) {
        return call("plugin:sql|execute",
                    {{"db", "sqlite:tandura.db"}, {"query", query}, {"values", values}});
    }
    answer select(const std::string& query, const json& values = json::array()) {
        return call("plugin:sql|select", {{"db", "sqlite:tandura.db"}, {"query", query}, {"values", values}});
    }

    json candidate(const std::string& id, const std::string& name) {
        return {id,
                name,
                "P1",
                "P2",
                "",
                "manual",
                "draft",
                "[]",
                "2025-01-01T00:00:00.000Z",
                "2025-01-01T00:00:00.000Z",
                nullptr};
    }

    fs::path m_root;
    host_paths m_paths;
    null_sink m_sink;
    bridge::command_registry m_registry;
};

TEST_F(sql_commands, load_names_the_preloaded_database_and_refuses_any_other) {
    EXPECT_EQ(call("plugin:sql|load", {{"db", "sqlite:tandura.db"}}).value, "sqlite:tandura.db");
    for (const std::string db :
         {"sqlite:other.db", "sqlite:../tandura.db", "sqlite:/etc/passwd", "tandura.db"}) {
        SCOPED_TRACE(db);
        for (const std::string command : {"load", "execute", "select", "close"}) {
            const answer refused =
                call("plugin:sql|" + command, {{"db", db}, {"query", "SELECT 1"}, {"values", json::array()}});
            EXPECT_FALSE(refused.ok) << command;
            EXPECT_EQ(refused.value, "database " + db + " is not loaded") << command;
        }
        EXPECT_FALSE(fs::exists(m_root / "other.db"));
    }
    EXPECT_EQ(call("plugin:sql|load", json::object()).value,
              "invalid args `db` for command `load`: command is missing required key");
}

TEST_F(sql_commands, values_round_trip_through_execute_and_select) {
    ASSERT_TRUE(execute("CREATE TABLE probe (t, i, r, n, b, flag, list)", json::array()).ok);
    const answer inserted = execute("INSERT INTO probe VALUES ($1, $2, $3, $4, x'00ff', $5, $6)",
                                    {"Padi \"sawah\" — ünï 水稻\n", -9007199254740991LL, 8523.25, nullptr,
                                     true, json{{"b", 1}, {"a", {"x"}}}});
    ASSERT_TRUE(inserted.ok) << inserted.value;
    EXPECT_EQ(inserted.value, json({1, 1}));

    const answer rows = select(
        "SELECT t, i, r, n, b, flag, list, typeof(flag) AS flag_type, typeof(list) AS list_type, "
        "i + 1 AS next FROM probe WHERE t = $1 AND i = $2",
        {"Padi \"sawah\" — ünï 水稻\n", -9007199254740991LL});
    ASSERT_TRUE(rows.ok) << rows.value;
    EXPECT_EQ(rows.value,
              json::parse(R"([{"t": "Padi \"sawah\" — ünï 水稻\n", "i": -9007199254740991, "r": 8523.25,
        "n": null, "b": [0, 255], "flag": 1, "list": "{\"a\":[\"x\"],\"b\":1}", "flag_type": "integer",
        "list_type": "text", "next": -9007199254740990}])"));
    EXPECT_EQ(select("SELECT * FROM probe WHERE 0").value, json::array());
}

TEST_F(sql_commands, candidate_statements_behave_as_the_store_expects) {
    ASSERT_TRUE(execute(insert_candidate, candidate("c1", "Alpha cross")).ok);
    const answer second = execute(insert_candidate, candidate("c2", "Beta"));
    EXPECT_EQ(second.value, json({1, 2}));

    const answer clash = execute(insert_candidate, candidate("c3", "ALPHA CROSS"));
    EXPECT_FALSE(clash.ok);
    EXPECT_EQ(clash.value, "UNIQUE constraint failed: candidates.name");

    EXPECT_EQ(select("SELECT id FROM candidates WHERE name = $1 COLLATE NOCASE", {"alpha Cross"}).value,
              json::parse(R"([{"id": "c1"}])"));
    EXPECT_EQ(execute("UPDATE candidates SET notes = $1 WHERE id = $2", {"checked", "nobody"}).value[0], 0);
    EXPECT_EQ(execute("DELETE FROM candidates WHERE id = $1", {"c2"}).value[0], 1);
    EXPECT_EQ(select("SELECT COUNT(*) AS count FROM candidates").value, json::parse(R"([{"count": 1}])"));
    EXPECT_EQ(execute("CREATE TABLE scratch (x)", json::array()).value[0], 0)
        << "a statement that changes no row reports none, whatever came before";

    ASSERT_TRUE(execute("INSERT INTO seed_state (key, seeded_at) VALUES ($1, $2)", {"demo", "now"}).ok);
    EXPECT_EQ(select("SELECT demo_count, status FROM seed_state").value,
              json::parse(R"([{"demo_count": 0, "status": "in_progress"}])"));
}

TEST_F(sql_commands, a_refused_statement_fails_only_its_own_command) {
    struct refusal_case {
        const char* behaviour;
        std::string query;
        json values;
        std::string message;
    };
    const std::vector<refusal_case> cases = {
        {"a syntax error", "SELEC 1", json::array(), "near \"SELEC\": syntax error"},
        {"a missing table", "SELECT * FROM nowhere", json::array(), "no such table: nowhere"},
        {"too few values", "SELECT $1, $2", {1}, "the statement takes 2 values but 1 were given"},
        {"too many values", "SELECT $1", {1, 2}, "the statement takes 1 values but 2 were given"},
        {"a named parameter", "SELECT :name", {1}, "unsupported parameter :name: use $1, $2, ..."},
        {"two statements", "SELECT 1; DROP TABLE candidates", json::array(),
         "a command may carry only one SQL statement"},
        {"a transaction left open", "BEGIN", json::array(),
         "a transaction may not stay open between commands; it was rolled back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        for (const char* command : {"plugin:sql|execute", "plugin:sql|select"}) {
            const answer refused =
                call(command, {{"db", "sqlite:tandura.db"}, {"query", c.query}, {"values", c.values}});
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.value, c.message);
        }
    }
    // Positional placeholders may repeat and come in any order; the database stays usable.
    EXPECT_EQ(select("SELECT $2 AS b, $1 AS a, $2 AS again", {"x", "y"}).value,
              json::parse(R"([{"b": "y", "a": "x", "again": "y"}])"));
    EXPECT_TRUE(execute(insert_candidate, candidate("c1", "Still writable")).ok);
    EXPECT_EQ(call("plugin:sql|close", {{"db", "sqlite:tandura.db"}}).value, true);
}

}  // namespace
}  // namespace tandura::facilities
