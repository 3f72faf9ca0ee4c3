// Each page statement's bounds: the work it may do, the answer it may give, and the stop at shut-down.
#include <cstdint>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/sqlite.hpp"
#include "lib/facilities/sql/connection_guard.hpp"
#include "lib/facilities/sql/statement_budget.hpp"
#include "lib/facilities/sql/statements.hpp"

namespace tandura::sql {
namespace {

using nlohmann::json;

// Needs no table and gives no row until the recursion ends, which it does not do by itself, so a
// work limit or a stop has to finish it.
constexpr const char* endless =
    "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) AS n FROM r";

// The table is made before the guard goes on, so the setup does not depend on what the guard
// allows. A :memory: database exists only in its connection, so each test starts with its own.
connection guarded_memory_database() {
    auto opened = connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(opened.value().exec("CREATE TABLE t (v)"));
    EXPECT_TRUE(guard_connection(opened.value()));
    return std::move(opened.value());
}

// Passing -1 asks for the setting without changing it. `value` starts at -1, which matches neither
// 0 nor 1 if nothing is written to it.
int db_setting(sqlite3* db, int option) {
    int value = -1;
    EXPECT_EQ(sqlite3_db_config(db, option, -1, &value), SQLITE_OK);
    return value;
}

TEST(connection_guard, turns_off_tokenizer_addresses_and_turns_on_defensive_mode) {
    connection db = guarded_memory_database();
    EXPECT_EQ(db_setting(db.handle(), SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER), 0);
    EXPECT_EQ(db_setting(db.handle(), SQLITE_DBCONFIG_DEFENSIVE), 1);
    EXPECT_EQ(db_setting(db.handle(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION), 0);

    // Even past the authorizer, SQLite itself no longer takes a tokenizer's address: the table made after it
    // would call whatever those bytes point at.
    sqlite3_set_authorizer(db.handle(), nullptr, nullptr);
    EXPECT_FALSE(db.exec("SELECT fts3_tokenizer('simple', x'4141414141414141')"));
    EXPECT_TRUE(db.exec("CREATE VIRTUAL TABLE words USING fts3(content, tokenize=simple)"));
    EXPECT_TRUE(db.exec("INSERT INTO words (content) VALUES ('long grain')"));
}

TEST(statement_budget, a_statement_that_never_ends_fails_and_leaves_the_connection_usable) {
    connection db = guarded_memory_database();
    for (const bool writes : {true, false}) {
        SCOPED_TRACE(writes ? "execute" : "select");
        auto ran =
            writes ? execute_statement(db, endless, json::array()) : select_rows(db, endless, json::array());
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.failure().code, "limit");
        EXPECT_NE(ran.failure().message.find("did more work than one workspace command may"),
                  std::string::npos)
            << ran.failure().message;
        // Autocommit is on, so the interrupted statement left no transaction open.
        EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0);
        // This insert also shows that the work already spent is not charged to the next statement
        // on the connection.
        auto next = execute_statement(db, "INSERT INTO t VALUES (1)", json::array());
        EXPECT_TRUE(next) << next.failure().message;
    }
}

TEST(statement_budget, an_answer_past_its_row_or_size_limit_fails_before_it_is_built) {
    const statement_limits small{1'000'000, 100, 4096, 1 << 20};
    struct limit_case {
        const char* behaviour;
        std::string query;
        std::string message;
    };
    // The first query is one row over. A blob is written as a JSON list of numbers, up to four
    // characters a byte with its comma, so 2000 bytes may need 8000. Fifty texts of 100 characters
    // are 5000, too many bytes although the row count is only half its limit.
    const std::vector<limit_case> cases = {
        {"too many rows",
         "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 101) SELECT n FROM r",
         "the answer would have more than 100 rows; select fewer"},
        {"one blob too large", "SELECT randomblob(2000) AS b",
         "the answer would be larger than 4096 bytes; select fewer rows or columns"},
        {"many rows adding up",
         "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 50) SELECT printf('%.100c', "
         "'x') AS t FROM r",
         "the answer would be larger than 4096 bytes; select fewer rows or columns"},
    };
    connection db = guarded_memory_database();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto ran = select_rows(db, c.query, json::array(), small);
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.failure().code, "limit");
        EXPECT_EQ(ran.failure().message, c.message);
    }
    // Just inside the limits, the same statements answer.
    auto rows = select_rows(
        db, "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 100) SELECT n FROM r",
        json::array(), small);
    ASSERT_TRUE(rows) << rows.failure().message;
    EXPECT_EQ(json::parse(rows.value()).size(), 100U);
    // At four characters a byte at most, 900 bytes need about 3600, which stays inside 4096
    // whatever bytes come up.
    EXPECT_TRUE(select_rows(db, "SELECT randomblob(900) AS b", json::array(), small));

    // No value may grow past the connection's limit, whatever answer it is for.
    auto huge = select_rows(db, "SELECT length(randomblob(50000000)) AS n", json::array());
    // The answer would be one short number, so its size is not what stops this: SQLite refuses to
    // make the 50,000,000-byte value.
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.failure().message, "string or blob too big");
}

TEST(statement_budget, shut_down_stops_a_running_statement_and_lets_short_ones_finish) {
    connection db = guarded_memory_database();
    const statement_limits unbounded{std::numeric_limits<std::int64_t>::max(), 10, 1 << 20, 1 << 20};
    auto runaway = std::async(
        std::launch::async, [&db, &unbounded] { return select_rows(db, endless, json::array(), unbounded); });
    // It does not matter whether the other thread has begun: the stop stays in force until
    // allow_statements(). The test uses db again only after get(), when that thread is done with
    // it.
    stop_statements_after(std::chrono::milliseconds(0));
    const auto stopped = runaway.get();
    // A statement too short to reach the progress handler still runs.
    auto short_one = execute_statement(db, "INSERT INTO t VALUES (2)", json::array());
    // The stop is not tied to a connection, so it is lifted before the first ASSERT; an early
    // return would leave it on for the tests that follow.
    allow_statements();
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.failure().code, "stopped");
    EXPECT_EQ(stopped.failure().message, "the statement was stopped because Tandura is closing");
    EXPECT_TRUE(short_one) << short_one.failure().message;
}

}  // namespace
}  // namespace tandura::sql
