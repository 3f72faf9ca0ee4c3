// The SQLite layer: transactions keep nothing unless committed, errors carry SQLite's own words, and handles
// survive being moved.
#include <gtest/gtest.h>

#include "common/sqlite.hpp"

namespace tandura::sql {
namespace {

// Each ":memory:" connection has a database of its own, so tests share no rows. The UNIQUE name is
// what the duplicate-insert test relies on. Failures are reported with EXPECT because a fatal
// ASSERT cannot be used in a function that returns a value.
connection memory_database() {
    auto db = connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    EXPECT_TRUE(db) << db.failure().message;
    auto created = db.value().exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT UNIQUE)");
    EXPECT_TRUE(created) << created.failure().message;
    return std::move(db).value();
}

// A count query yields one row even for an empty table, so the step must report a row before
// column 0 is read. The statement is local and is gone when the function returns, which matters to
// the later test that closes its connection.
std::int64_t row_count(connection& db) {
    auto count = db.prepare("SELECT count(*) FROM t");
    EXPECT_TRUE(count);
    EXPECT_TRUE(count.value().step().value());
    return count.value().column_int64(0);
}

TEST(sqlite_transaction, keeps_its_writes_only_when_committed) {
    connection db = memory_database();
    {
        // Leaving the inner block destroys the transaction without a commit, and that must undo
        // the insert before the count is taken.
        auto abandoned = transaction::begin(db);
        ASSERT_TRUE(abandoned);
        ASSERT_TRUE(db.exec("INSERT INTO t(name) VALUES('dropped')"));
    }
    EXPECT_EQ(row_count(db), 0);

    // SQLite does not nest BEGIN, so this also depends on the abandoned transaction having ended.
    auto kept = transaction::begin(db);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(db.exec("INSERT INTO t(name) VALUES('kept')"));
    ASSERT_TRUE(kept.value().commit());
    EXPECT_EQ(row_count(db), 1);
}

TEST(sqlite_transaction, a_moved_transaction_rolls_back_once_when_its_last_owner_goes) {
    connection db = memory_database();
    {
        auto begun = transaction::begin(db);
        ASSERT_TRUE(begun);
        // Both the moved-from object and its new owner are destroyed at the end of the block. The
        // rollback has to come from the owner alone.
        transaction owner = std::move(begun).value();
        ASSERT_TRUE(db.exec("INSERT INTO t(name) VALUES('dropped')"));
    }
    EXPECT_EQ(row_count(db), 0);
    EXPECT_TRUE(transaction::begin(db)) << "the first transaction is still open";
}

TEST(sqlite_errors, carry_the_message_sqlite_gave) {
    connection db = memory_database();
    // An unknown table is detected while the SQL is compiled, so the failure comes from prepare
    // and no step is needed.
    const auto missing = db.prepare("SELECT * FROM absent");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().code, "sql");
    EXPECT_EQ(missing.failure().message, "no such table: absent");

    ASSERT_TRUE(db.exec("INSERT INTO t(name) VALUES('a')"));
    auto insert = db.prepare("INSERT INTO t(name) VALUES(?)");
    ASSERT_TRUE(insert);
    // Parameters are numbered from 1, while the result columns read elsewhere are numbered from 0.
    ASSERT_TRUE(insert.value().bind_text(1, "a"));
    // The constraint is checked when the insert runs, so prepare and bind succeed and the failure
    // appears here.
    const auto duplicate = insert.value().run();
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.failure().message, "UNIQUE constraint failed: t.name");

    const auto unopenable = connection::open("/nonexistent-directory/x.sqlite", SQLITE_OPEN_READONLY);
    ASSERT_FALSE(unopenable);
    EXPECT_EQ(unopenable.failure().message, "unable to open database file");
}

TEST(sqlite_statement, reset_runs_again_with_every_parameter_null) {
    connection db = memory_database();
    auto insert = db.prepare("INSERT INTO t(id, name) VALUES(?, ?)");
    ASSERT_TRUE(insert);
    statement& s = insert.value();
    ASSERT_TRUE(s.bind_int64(1, 7));
    ASSERT_TRUE(s.bind_text(2, "seven"));
    ASSERT_TRUE(s.run());
    // Here reset must also clear the bindings; SQLite's own sqlite3_reset keeps them. If 7 and
    // "seven" stayed bound, the second run would violate the primary key.
    ASSERT_TRUE(s.reset());
    ASSERT_TRUE(s.run());  // both NULL: a fresh rowid and no name

    auto read = db.prepare("SELECT id, name FROM t ORDER BY id");
    ASSERT_TRUE(read);
    ASSERT_TRUE(read.value().step().value());
    EXPECT_EQ(read.value().column_int64(0), 7);
    EXPECT_EQ(read.value().column_text(1), "seven");
    ASSERT_TRUE(read.value().step().value());
    // A NULL in an INTEGER PRIMARY KEY column makes SQLite pick the largest rowid plus one, here 7
    // + 1 = 8.
    EXPECT_EQ(read.value().column_int64(0), 8);
    EXPECT_EQ(read.value().column_type(1), SQLITE_NULL);
    EXPECT_FALSE(read.value().step().value());
}

TEST(sqlite_connection, moves_keep_one_owner_and_close_refuses_while_statements_are_open) {
    connection first = memory_database();
    connection second = std::move(first);
    EXPECT_EQ(first.handle(), nullptr);
    EXPECT_EQ(row_count(second), 0);

    auto open_statement = second.prepare("SELECT 1");
    ASSERT_TRUE(open_statement);
    const auto refused = second.close();
    ASSERT_FALSE(refused);
    EXPECT_NE(second.handle(), nullptr);
    // Assigning an empty statement releases the open one. The refused close left the handle in
    // place, so the same connection can be closed on the second attempt.
    open_statement.value() = statement();
    EXPECT_TRUE(second.close());
    EXPECT_EQ(second.handle(), nullptr);
}

}  // namespace
}  // namespace tandura::sql
