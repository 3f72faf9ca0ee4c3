// The page's SQL commands, called through their registered handlers against a started workspace database.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/sqlite.hpp"
#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/sql/sql_facility.hpp"
#include "lib/facilities/sql/statements.hpp"

namespace tandura::facilities {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::string_literals;

struct null_sink : bridge::event_sink {
    void to_channel(bridge::channel_id /*channel*/, bridge::json /*message*/) override {}
};

// A command's answer as the page gets it: `value` is the parsed JSON, the result when `ok` is true
// and otherwise an object with code and message.
struct answer {
    bool ok;
    json value;
};

json failure(const std::string& code, const std::string& message) {
    return {{"code", code}, {"message", message}};
}

// The eleven placeholders follow the order of the array candidate() builds, so a column added or
// moved here has to change there too.
constexpr const char* insert_candidate =
    "INSERT INTO candidates (id, name, parent_a, parent_b, notes, source, review_status, tags, created_at, "
    "updated_at, analysis_json) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)";

// Each test runs on a new database in its own folder. The helpers build on one another: send()
// finds the handler and returns a future, call() waits for it, and execute() and select() fill in
// the database name. The facility is started before the commands are registered and stopped before
// its folder is removed.
class sql_commands : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tandura-sql-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // The folder itself is the config directory, so the database is m_root/tandura.db and a
        // stray file such as other.db would appear beside it.
        m_paths.config_dir = m_root;
        auto started = start_sql_facility({m_paths, m_sink});
        ASSERT_TRUE(started) << started.failure().message;
        register_sql_commands(m_registry, {m_paths, m_sink});
    }
    void TearDown() override {
        stop_sql_facility();
        fs::remove_all(m_root);
    }

    // Calls a command; its answer may come from a worker thread.
    std::future<answer> send(const std::string& name, const json& args) {
        // The handler may answer after send() has returned, so the reply shares ownership of the
        // promise, which cannot itself be copied into the callback.
        auto promise = std::make_shared<std::promise<answer>>();
        auto future = promise->get_future();
        const bridge::command* command = m_registry.find(name);
        EXPECT_NE(command, nullptr) << name;
        if (command == nullptr) {
            // An unknown command still gives a ready future, so the caller gets a failed answer
            // instead of waiting for a reply that will not come.
            promise->set_value({false, nullptr});
            return future;
        }
        (*command)(args, bridge::reply([promise](bool ok, const std::string& text) {
                       promise->set_value({ok, json::parse(text)});
                   }));
        return future;
    }

    // Calls a command and waits for its answer.
    answer call(const std::string& name, const json& args) {
        auto future = send(name, args);
        EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        return future.get();
    }

    // A successful answer is a pair, the rows changed and the last insert id: the second insert
    // into an empty table gives [1, 2].
    answer execute(const std::string& query, const json& values) {
        return call("plugin:sql|execute",
                    {{"db", "sqlite:tandura.db"}, {"query", query}, {"values", values}});
    }
    answer select(const std::string& query, const json& values = json::array()) {
        return call("plugin:sql|select", {{"db", "sqlite:tandura.db"}, {"query", query}, {"values", values}});
    }

    // One value for each placeholder, counted from 0, so index 2 is parent_a at $3. The final null
    // is the value for analysis_json.
    static json candidate(const std::string& id, const std::string& name) {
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
            EXPECT_EQ(refused.value, failure("argument", "database " + db + " is not loaded")) << command;
        }
        // A refusal has to come before SQLite is asked to open the name, which could create the
        // file.
        EXPECT_FALSE(fs::exists(m_root / "other.db"));
    }
    EXPECT_EQ(call("plugin:sql|load", json::object()).value,
              failure("argument", "invalid args `db` for command `load`: command is missing required key"));
}

TEST_F(sql_commands, values_round_trip_through_execute_and_select) {
    ASSERT_TRUE(execute("CREATE TABLE probe (t, i, r, n, b, flag, list)", json::array()).ok);
    // The columns have no type, so SQLite stores each value as it was bound. -9007199254740991 is
    // -(2^53 - 1), the last integer on that side that a JavaScript number is sure to hold exactly.
    // The object's keys are sorted when it becomes text, so b, a comes back as {"a":["x"],"b":1}.
    const answer inserted = execute("INSERT INTO probe VALUES ($1, $2, $3, $4, x'00ff', $5, $6)",
                                    {"Padi \"sawah\" — ünï 水稻\n", -9007199254740991LL, 8523.25, nullptr,
                                     true, json{{"b", 1}, {"a", {"x"}}}});
    ASSERT_TRUE(inserted.ok) << inserted.value;
    EXPECT_EQ(inserted.value, json({1, 1}));

    // typeof() tells what was stored, which the JSON answer cannot: true became the integer 1 and
    // the object became text. i + 1 gives -9007199254740990, so no digit was lost on the way in.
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

    // Names are unique without regard to case: ALPHA CROSS meets Alpha cross, although the ids
    // differ. This clash gets the code unique_violation, while the id and NOT NULL failures after
    // it give the general constraint.
    const answer clash = execute(insert_candidate, candidate("c3", "ALPHA CROSS"));
    EXPECT_FALSE(clash.ok);
    EXPECT_EQ(clash.value, failure("unique_violation", "UNIQUE constraint failed: candidates.name"));
    json same_id = candidate("c1", "Gamma");
    EXPECT_EQ(execute(insert_candidate, same_id).value,
              failure("constraint", "UNIQUE constraint failed: candidates.id"))
        << "only the name's constraint means a taken name";
    json no_parent = candidate("c4", "Delta");
    no_parent[2] = nullptr;
    EXPECT_EQ(execute(insert_candidate, no_parent).value,
              failure("constraint", "NOT NULL constraint failed: candidates.parent_a"));

    EXPECT_EQ(select("SELECT id FROM candidates WHERE name = $1 COLLATE NOCASE", {"alpha Cross"}).value,
              json::parse(R"([{"id": "c1"}])"));
    EXPECT_EQ(execute("UPDATE candidates SET notes = $1 WHERE id = $2", {"checked", "nobody"}).value[0], 0);
    EXPECT_EQ(execute("DELETE FROM candidates WHERE id = $1", {"c2"}).value[0], 1);
    EXPECT_EQ(select("SELECT COUNT(*) AS count FROM candidates").value, json::parse(R"([{"count": 1}])"));
    // sqlite3_changes() keeps the count of the latest INSERT, UPDATE or DELETE, here the 1 from
    // removing c2, and CREATE TABLE does not reset it, so the raw count would be wrong.
    EXPECT_EQ(execute("CREATE TABLE scratch (x)", json::array()).value[0], 0)
        << "a statement that changes no row reports none, whatever came before";

    ASSERT_TRUE(execute("INSERT INTO seed_state (key, seeded_at) VALUES ($1, $2)", {"demo", "now"}).ok);
    EXPECT_EQ(select("SELECT demo_count, status FROM seed_state").value,
              json::parse(R"([{"demo_count": 0, "status": "in_progress"}])"));
}

// SQLite numbers $ parameters by first appearance, so in SELECT $2 AS b, $1 AS a the name $2 has
// index 1. Values have to be bound by the digits in the name, or a and b would change places. A
// repeated $2 still counts once, so two values are enough.
TEST_F(sql_commands, a_refused_statement_fails_only_its_own_command) {
    struct refusal_case {
        const char* behaviour;
        // A std::string because the NUL case needs its full length: a const char* would end at
        // SELECT 1; and the rest would be lost.
        std::string query;
        json values;
        const char* code;
        std::string message;
    };
    const std::vector<refusal_case> cases = {
        {"a syntax error", "SELEC 1", json::array(), "sql", "near \"SELEC\": syntax error"},
        {"a missing table", "SELECT * FROM nowhere", json::array(), "sql", "no such table: nowhere"},
        {"too few values", "SELECT $1, $2", {1}, "argument", "the statement takes 2 values but 1 were given"},
        {"too many values", "SELECT $1", {1, 2}, "argument", "the statement takes 1 values but 2 were given"},
        {"a named parameter", "SELECT :name", {1}, "refused", "unsupported parameter :name: use $1, $2, ..."},
        {"two statements", "SELECT 1; DROP TABLE candidates", json::array(), "refused",
         "a command may carry only one SQL statement"},
        {"a transaction left open", "BEGIN", json::array(), "refused",
         "a transaction may not stay open between commands; it was rolled back"},
        {"a NUL inside the text", "SELECT 1;\0DROP TABLE candidates"s, json::array(), "refused",
         "the SQL text contains a NUL character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        for (const char* command : {"plugin:sql|execute", "plugin:sql|select"}) {
            const answer refused =
                call(command, {{"db", "sqlite:tandura.db"}, {"query", c.query}, {"values", c.values}});
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.value, failure(c.code, c.message));
        }
    }
    // Positional placeholders may repeat and come in any order; the database stays usable.
    EXPECT_EQ(select("SELECT $2 AS b, $1 AS a, $2 AS again", {"x", "y"}).value,
              json::parse(R"([{"b": "y", "a": "x", "again": "y"}])"));
    // The candidates table is still there, so the DROP TABLE behind the first statement did not
    // run.
    EXPECT_TRUE(execute(insert_candidate, candidate("c1", "Still writable")).ok);
    EXPECT_EQ(call("plugin:sql|close", {{"db", "sqlite:tandura.db"}}).value, true);
}

TEST_F(sql_commands, statements_cannot_reach_other_files_extensions_or_settings) {
    const fs::path attached = m_root / "attached.db";
    const fs::path copy = m_root / "copy.db";
    struct refusal_case {
        std::string query;
        std::string message;
    };
    const std::vector<refusal_case> cases = {
        {"ATTACH DATABASE '" + attached.string() + "' AS other",
         "ATTACH, DETACH and VACUUM are not allowed on the workspace database"},
        {"DETACH DATABASE temp", "ATTACH, DETACH and VACUUM are not allowed on the workspace database"},
        {"VACUUM", "ATTACH, DETACH and VACUUM are not allowed on the workspace database"},
        {"VACUUM INTO '" + copy.string() + "'",
         "ATTACH, DETACH and VACUUM are not allowed on the workspace database"},
        {"PRAGMA synchronous=OFF", "PRAGMA synchronous is not allowed on the workspace database"},
        {"PRAGMA main.synchronous", "PRAGMA synchronous is not allowed on the workspace database"},
        {"PRAGMA writable_schema=ON", "PRAGMA writable_schema is not allowed on the workspace database"},
        {"PRAGMA journal_mode=DELETE", "PRAGMA journal_mode is not allowed on the workspace database"},
        {"PRAGMA user_version=7", "PRAGMA user_version is not allowed on the workspace database"},
        {"SELECT load_extension('libm.so.6')", "load_extension is not allowed on the workspace database"},
        // It would give the address of SQLite's own tokenizer, or take one for SQLite to call.
        {"SELECT fts3_tokenizer('simple')", "fts3_tokenizer is not allowed on the workspace database"},
        {"SELECT hex(FTS3_TOKENIZER('porter'))", "fts3_tokenizer is not allowed on the workspace database"},
        {"SELECT fts3_tokenizer('simple', x'4141414141414141')",
         "fts3_tokenizer is not allowed on the workspace database"},
        {"SELECT fts5(NULL)", "fts5 is not allowed on the workspace database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(execute(c.query, json::array()).value, failure("refused", c.message));
        const answer read = select(c.query);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.value["code"], "refused") << read.value;
    }
    // ATTACH and VACUUM INTO would each create a file, so its absence shows that the statement was
    // stopped before it ran.
    EXPECT_FALSE(fs::exists(attached));
    EXPECT_FALSE(fs::exists(copy));

    // With the defensive setting on, the schema cannot be written around SQLite either.
    const answer schema_write =
        execute("UPDATE sqlite_master SET sql = 'garbage' WHERE name = 'candidates'", json::array());
    // The code is sql, not refused: this statement gets past the host's own checks and SQLite
    // itself turns it down.
    EXPECT_EQ(schema_write.value, failure("sql", "table sqlite_master may not be modified"));

    // Full-text tables still work, with SQLite's own tokenizer where it always was.
    ASSERT_TRUE(execute("CREATE VIRTUAL TABLE probe USING fts3(content, tokenize=simple)", json::array()).ok);
    ASSERT_TRUE(execute("INSERT INTO probe (content) VALUES ('tall rice')", json::array()).ok);
    EXPECT_EQ(select("SELECT content FROM probe WHERE probe MATCH 'rice'").value,
              json::parse(R"([{"content": "tall rice"}])"));

    // Pragmas that only report stay available.
    EXPECT_EQ(select("PRAGMA integrity_check").value, json::parse(R"([{"integrity_check": "ok"}])"));
    EXPECT_EQ(select("PRAGMA user_version").value, json::parse(R"([{"user_version": 0}])"));
    EXPECT_EQ(select("SELECT name FROM pragma_table_info('seed_state') WHERE pk = 1").value,
              json::parse(R"([{"name": "key"}])"));

    // The workspace still starts as it did.
    stop_sql_facility();
    auto again = start_sql_facility({m_paths, m_sink});
    ASSERT_TRUE(again) << again.failure().message;
    EXPECT_TRUE(execute(insert_candidate, candidate("c1", "After the attempts")).ok);
}

// RETURNING makes an INSERT yield rows, so having rows to give does not prove that a statement
// only reads. The count of 0 afterwards shows it was refused without leaving its row behind.
TEST_F(sql_commands, select_only_reads) {
    const answer refused =
        select("INSERT INTO seed_state (key, seeded_at) VALUES ('sneaked', 'now') RETURNING key");
    EXPECT_EQ(refused.value, failure("refused", "select may only read; changes go through execute"));
    EXPECT_EQ(select("SELECT count(*) AS n FROM seed_state").value, json::parse(R"([{"n": 0}])"));
}

TEST_F(sql_commands, writes_sent_back_to_back_commit_in_the_order_they_were_sent) {
    const bridge::command* run = m_registry.find("plugin:sql|execute");
    ASSERT_NE(run, nullptr);
    constexpr int count = 300;
    std::vector<std::future<answer>> answers;
    for (int i = 0; i < count; ++i) {
        auto promise = std::make_shared<std::promise<answer>>();
        // The future is taken before the promise goes into the callback, and its place in
        // `answers` is the sending order, whatever order the answers come in.
        answers.push_back(promise->get_future());
        const std::string id = "c" + std::to_string(i);
        (*run)({{"db", "sqlite:tandura.db"}, {"query", insert_candidate}, {"values", candidate(id, id)}},
               bridge::reply([promise](bool ok, const std::string& text) {
                   promise->set_value({ok, json::parse(text)});
               }));
    }
    for (int i = 0; i < count; ++i) {
        const answer inserted = answers[static_cast<std::size_t>(i)].get();
        // Each insert takes the next rowid, so insert 0 has to answer [1, 1] and insert 299 [1,
        // 300]; two that changed places would each show the other's number.
        EXPECT_EQ(inserted.value, json({1, i + 1})) << "insert " << i;
    }
    const answer order =
        select("SELECT group_concat(id, ',') AS ids FROM (SELECT id FROM candidates ORDER BY rowid)");
    std::string expected;
    for (int i = 0; i < count; ++i) expected += (i == 0 ? "c" : ",c") + std::to_string(i);
    EXPECT_EQ(order.value, json::array({{{"ids", expected}}}));
}

TEST_F(sql_commands, the_last_insert_id_is_the_workspace_s_own_whatever_ran_since) {
    for (const char* id : {"c1", "c2", "c3"}) ASSERT_TRUE(execute(insert_candidate, candidate(id, id)).ok);
    EXPECT_FALSE(execute(insert_candidate, candidate("c4", "C1")).ok);
    for (int i = 0; i < 12; ++i) {
        const answer changed =
            execute("UPDATE candidates SET notes = $1 WHERE id = 'c2'", {std::to_string(i)});
        // SQLite keeps the last rowid per connection, so this has to come from the connection that
        // did the inserts. One row changed and id 3 stay the answer through all twelve rounds, and
        // the failed insert of c4 does not move it either.
        EXPECT_EQ(changed.value, json({1, 3})) << "update " << i;
        EXPECT_TRUE(select("SELECT count(*) FROM candidates").ok);
    }
}

// count(*) gives its one row only after the recursion ends, and r has no LIMIT, so the statement
// runs on without producing a row that a size limit could stop.
constexpr const char* endless =
    "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r";

TEST_F(sql_commands, a_runaway_statement_fails_alone_and_the_writes_behind_it_go_through) {
    const auto on_writer = [](const std::string& query, const json& values) {
        return json{{"db", "sqlite:tandura.db"}, {"query", query}, {"values", values}};
    };
    // Both go through execute and so wait in one line; the insert can only run once the endless
    // statement has been cut off.
    auto runaway = send("plugin:sql|execute", on_writer(endless, json::array()));
    auto behind = send("plugin:sql|execute", on_writer(insert_candidate, candidate("c1", "Queued behind")));
    const answer stopped = runaway.get();
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.value["code"], "limit") << stopped.value;
    EXPECT_EQ(behind.get().value, json({1, 1}));

    // An answer far larger than any the interface asks for fails with the reason, not with the host's memory.
    const answer large = select(
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 40) "
        "SELECT randomblob(1000000) AS b FROM r");
    // 40 blobs of 1,000,000 bytes are 40,000,000 bytes, and 32 MiB is 33,554,432, so the limit is
    // passed even before the bytes are written as JSON.
    EXPECT_EQ(large.value,
              failure("limit", "the answer would be larger than 32 MiB; select fewer rows or columns"));
}

TEST_F(sql_commands, shut_down_ends_a_statement_that_would_run_on_and_answers_it) {
    auto runaway = send("plugin:sql|execute",
                        {{"db", "sqlite:tandura.db"}, {"query", endless}, {"values", json::array()}});
    // Returns once the writer has ended: long before the statement's own work limit would have stopped it.
    stop_sql_facility();
    // Waiting zero seconds only asks whether the answer is there: it has to be given before
    // stop_sql_facility() returns. TearDown stops the facility again, so a second stop in a row
    // has to work.
    ASSERT_EQ(runaway.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(runaway.get().value,
              failure("stopped", "the statement was stopped because Tandura is closing"));
}

TEST_F(sql_commands, a_value_nested_far_deeper_than_any_call_binds_as_its_json_text) {
    constexpr std::size_t depth = 50000;
    json deep = json::array();
    for (std::size_t i = 1; i < depth; ++i) {
        json outer = json::array();
        // Each level is moved, since copying a json array copies its elements one call inside
        // another and would nest as deep as the value.
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    json values = json::array();
    values.push_back(std::move(deep));
    // The statement functions are called directly on a second connection to the same file, so the
    // value reaches them without going through a handler.
    auto db = sql::connection::open((m_root / "tandura.db").string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(db);
    auto bound = sql::execute_statement(db.value(), "SELECT length($1)", values);
    ASSERT_TRUE(bound) << bound.failure().message;
    auto length = sql::select_rows(db.value(), "SELECT length($1) AS n", values);
    ASSERT_TRUE(length) << length.failure().message;
    // The innermost array and the 49,999 the loop puts around it make 50,000 levels; one opening
    // and one closing bracket for each give 100,000 characters.
    EXPECT_EQ(json::parse(length.value()), json::parse(R"([{"n": 100000}])"));
}

}  // namespace
}  // namespace tandura::facilities
