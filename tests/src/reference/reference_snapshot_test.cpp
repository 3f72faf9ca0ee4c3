// The reference reader over small databases made in the test: record building, ordering and every failure
// text.
#include "reference/reference_snapshot.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/sqlite.hpp"
#include "lib/bridge/command_registry.hpp"

namespace tandura::reference {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Untyped columns, so every value keeps exactly the storage class the case inserts.
constexpr const char* schema =
    "CREATE TABLE lines(line_id, has_genotype, observation_count);"
    "CREATE TABLE pedigree(line_id, parent_1, parent_2);"
    "CREATE TABLE line_trait_summary(line_id, trait, mean_value, units, observation_count);"
    "CREATE TABLE dataset_summary(key, value);";

// Each test gets a resource folder of its own, so a database, a years file or a lock left by one
// cannot reach the next. The reader is given the folder, not the file, and finds the database
// below it.
class reference_reader : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tandura-reference-XXXXXX").string();
        // A fatal failure here keeps the test body from running, so nothing is written or removed
        // relative to an empty path. The data folder is made next because SQLite will not create
        // it along with the file.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_resource_dir = pattern;
        fs::create_directories(m_resource_dir / "data");
    }
    void TearDown() override { fs::remove_all(m_resource_dir); }

    [[nodiscard]] fs::path database() const { return m_resource_dir / "data" / "tandura-reference.sqlite"; }

    // Runs the given SQL on a file it creates if needed. It does not clear an existing one, so a
    // second CREATE TABLE would fail and tests that loop remove the file first. The connection
    // closes on return, before the reader opens the database. An ASSERT in here leaves this helper
    // alone, not the calling test.
    void make_database(const std::string& sql) const {
        auto db = sql::connection::open(database().string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(db) << db.failure().message;
        // Turning synchronous off skips waiting for the disk, which costs nothing here since the
        // file does not need to survive a power loss.
        auto made = db.value().exec(("PRAGMA synchronous=OFF;" + sql).c_str());
        ASSERT_TRUE(made) << made.failure().message;
    }

    fs::path m_resource_dir;
};

// Builds the expected record with the same derivations the reader has to make: the name repeats
// the id, a phenotype means more than zero observations, and a pedigree means at least one known
// parent. So line("L2", true, 7, {"P9"}) has both, and line("L1", false, 0, {}) has neither. The
// default keeps estimates an empty array instead of null.
json line(const std::string& id, bool genotype, std::int64_t observations, std::vector<std::string> parents,
          json estimates = json::array()) {
    return {{"id", id},
            {"name", id},
            {"hasGenotype", genotype},
            {"hasPhenotype", observations > 0},
            {"phenotypeObservations", observations},
            {"knownParents", parents},
            {"hasPedigree", !parents.empty()},
            {"estimates", estimates}};
}

// Takes the record by value, so the caller's stays unchanged. A null year still adds the member,
// which differs from a record without one.
json with_year(json record, json year) {
    record["year"] = std::move(year);
    return record;
}

// The value is json so that a case can pass an integer, a real or null, the three kinds of mean
// the reader accepts.
json estimate(const std::string& trait, json value, const std::string& unit, std::int64_t count) {
    return {{"trait", trait}, {"value", value}, {"unit", unit}, {"observationCount", count}};
}

// Starts at one level, so depth 1 gives [] and depth 3 gives [[[]]]. That matches a text of depth
// opening brackets followed by as many closing ones, which is how the cases below write theirs.
json nested_arrays(int depth) {
    json value = json::array();
    for (int i = 1; i < depth; ++i) value = json::array({value});
    return value;
}

// An empty expected_error selects the success branch, so a case fills in either the snapshot or
// the error; failing cases pass nullptr for the snapshot.
struct snapshot_case {
    const char* behaviour;
    std::string rows;            // inserted after the schema
    json expected;               // the snapshot, when the call succeeds
    std::string expected_error;  // the failure text, when it does not
};

TEST_F(reference_reader, builds_each_snapshot_or_fails_with_the_exact_text) {
    // Some rows carry more than their titles say. A genotype flag of 2 reads as false. A NULL
    // parent is left out, but an empty text is kept, so 'A','' gives two known parents. The
    // invalid UTF-8 is reported at byte 2 because positions count from 0 and the third byte is the
    // bad one. The two nesting cases sit on either side of the limit: 64 levels are read, while
    // 100,000 are refused before the recursive work of parsing could exhaust the stack.
    const std::vector<snapshot_case> cases = {
        {"an empty database gives no lines and an empty summary",
         "",
         {{"lines", json::array()}, {"summary", json::object()}},
         ""},
        {"lines come in id order with parents, flags and counts derived from their columns",
         "INSERT INTO lines VALUES('L3',1,4),('L1',2,0),('L2',1,7);"
         "INSERT INTO pedigree VALUES('L2',NULL,'P9'),('L3','A',''),('L1',NULL,NULL);",
         {{"lines", {line("L1", false, 0, {}), line("L2", true, 7, {"P9"}), line("L3", true, 4, {"A", ""})}},
          {"summary", json::object()}},
         ""},
        {"estimates attach in trait order; null and integer means; orphans are dropped",
         "INSERT INTO lines VALUES('L1',1,3);"
         "INSERT INTO line_trait_summary VALUES('L1','NO',2.5,'pts',1),('L1','GY',8500,'kg/ha',3),"
         "('L1','LB',NULL,'pts',0),('L1','DTF',93.25,'days',2),('ghost','GY',1.0,'kg/ha',1);",
         {{"lines",
           {line("L1", true, 3, {},
                 {estimate("DTF", 93.25, "days", 2), estimate("GY", 8500, "kg/ha", 3),
                  estimate("LB", nullptr, "pts", 0), estimate("NO", 2.5, "pts", 1)})}},
          {"summary", json::object()}},
         ""},
        {"several pedigree rows give several records and estimates go to the last",
         "INSERT INTO lines VALUES('L1',1,1);"
         "INSERT INTO pedigree VALUES('L1','A','B'),('L1','C',NULL);"
         "INSERT INTO line_trait_summary VALUES('L1','GY',1.5,'kg/ha',1);",
         {{"lines",
           {line("L1", true, 1, {"A", "B"}), line("L1", true, 1, {"C"}, {estimate("GY", 1.5, "kg/ha", 1)})}},
          {"summary", json::object()}},
         ""},
        {"summary values are JSON documents and a later duplicate key wins",
         "INSERT INTO dataset_summary VALUES('line_count','1234'),('label',' \"1234\" '),"
         "('nested','{\"b\":[1,2.5,null],\"a\":true}'),('line_count','19000');",
         {{"lines", json::array()},
          {"summary",
           {{"line_count", 19000}, {"label", "1234"}, {"nested", {{"a", true}, {"b", {1, 2.5, nullptr}}}}}}},
         ""},
        {"ids with quotes, back-slashes, control characters and non-ASCII text survive",
         "INSERT INTO lines VALUES('a\"b\\c' || char(10) || char(1) || 'é水',0,0);",
         {{"lines", {line("a\"b\\c\n\x01\xC3\xA9\xE6\xB0\xB4", false, 0, {})}}, {"summary", json::object()}},
         ""},
        {"a text mean fails the call",
         "INSERT INTO lines VALUES('L1',1,1);"
         "INSERT INTO line_trait_summary VALUES('L1','GY','high','kg/ha',1);",
         nullptr,
         "reference database: table line_trait_summary: column mean_value: expected a number or null"},
        {"a summary value stored as an integer fails the call",
         "INSERT INTO dataset_summary VALUES('line_count',1234);", nullptr,
         "reference database: table dataset_summary: column value: expected text"},
        {"a null genotype flag fails the call", "INSERT INTO lines VALUES('L1',NULL,1);", nullptr,
         "reference database: table lines: column has_genotype: expected an integer"},
        {"a real observation count fails the call", "INSERT INTO lines VALUES('L1',1,2.0);", nullptr,
         "reference database: table lines: column observation_count: expected an integer"},
        {"an integer parent fails the call",
         "INSERT INTO lines VALUES('L1',1,1); INSERT INTO pedigree VALUES('L1',7,NULL);", nullptr,
         "reference database: table pedigree: column parent_1: expected text or null"},
        {"a blob line id fails the call", "INSERT INTO lines VALUES(x'4c31',1,1);", nullptr,
         "reference database: table lines: column line_id: expected text"},
        {"a null estimate count fails the call",
         "INSERT INTO lines VALUES('L1',1,1);"
         "INSERT INTO line_trait_summary VALUES('L1','GY',1,'kg/ha',NULL);",
         nullptr,
         "reference database: table line_trait_summary: column observation_count: expected an integer"},
        {"invalid UTF-8 in a text column fails the call",
         "INSERT INTO lines VALUES('L1',1,1); INSERT INTO line_trait_summary "
         "VALUES('L1','GY',1,CAST(x'6b67ff' AS TEXT),1);",
         nullptr, "reference database: table line_trait_summary: column units: invalid UTF-8 at byte 2"},
        {"a bare word as a summary value fails with the parser's position",
         "INSERT INTO dataset_summary VALUES('seed','simulated');", nullptr,
         "reference database: table dataset_summary: column value: key seed: syntax error while parsing "
         "value - "
         "invalid literal; last read: 's' at line 1 column 1"},
        {"text after the summary document fails the call", "INSERT INTO dataset_summary VALUES('n','12 13');",
         nullptr,
         "reference database: table dataset_summary: column value: key n: syntax error while parsing value - "
         "unexpected number literal; expected end of input at line 1 column 5"},
        {"a summary number beyond any double fails the call",
         "INSERT INTO dataset_summary VALUES('big','1e999');", nullptr,
         "reference database: table dataset_summary: column value: key big: number overflow parsing '1e999'"},
        {"a summary value nested 64 deep is read",
         "INSERT INTO dataset_summary VALUES('deep', '" + std::string(64, '[') + std::string(64, ']') + "');",
         {{"lines", json::array()}, {"summary", {{"deep", nested_arrays(64)}}}},
         ""},
        {"a summary value nested 100,000 deep fails before it is parsed",
         "INSERT INTO dataset_summary VALUES('deep', '" + std::string(100000, '[') +
             std::string(100000, ']') + "');",
         nullptr,
         "reference database: table dataset_summary: column value: key deep: nested deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The schema's CREATE TABLE statements would fail on the previous case's file, so each
        // case starts without one.
        fs::remove(database());
        make_database(std::string(schema) + c.rows);
        auto snapshot = read_reference_snapshot(m_resource_dir);
        if (c.expected_error.empty()) {
            ASSERT_TRUE(snapshot) << snapshot.failure().message;
            // Compared as parsed json, which ignores member order and treats 8500 and 8500.0 as
            // equal. The exact text is left to the next test.
            EXPECT_EQ(json::parse(snapshot.value()), c.expected);
        } else {
            ASSERT_FALSE(snapshot);
            // The whole message is compared, so the table, column and key it names are part of
            // what callers can rely on.
            EXPECT_EQ(snapshot.failure().message, c.expected_error);
        }
    }
}

TEST_F(reference_reader, writes_members_in_name_order_and_numbers_in_their_shortest_form) {
    // The input is deliberately out of order and in long forms: z comes before a, y before x, and
    // 1.0 could be written as 1. SQLite reads 9e999 as infinity, which JSON has no number for, so
    // that mean is expected as null.
    make_database(std::string(schema) +
                  "INSERT INTO lines VALUES('L1',1,2); INSERT INTO pedigree VALUES('L1','A',NULL);"
                  "INSERT INTO line_trait_summary VALUES('L1','GY',5,'kg/ha',2),('L1','NO',0.1,'pts',1),"
                  "('L1','LB',9e999,'pts',1);"
                  "INSERT INTO dataset_summary VALUES('z','1'),('a','{\"y\":1,\"x\":1.0}');");
    auto snapshot = read_reference_snapshot(m_resource_dir);
    ASSERT_TRUE(snapshot) << snapshot.failure().message;
    // The raw text is compared because parsing it would hide what is tested here. Members are
    // sorted at every level shown, estimates follow their trait, and the real 1.0 is written as 1
    // while 0.1 keeps its short form.
    EXPECT_EQ(snapshot.value(),
              "{\"lines\":[{\"estimates\":["
              "{\"observationCount\":2,\"trait\":\"GY\",\"unit\":\"kg/ha\",\"value\":5},"
              "{\"observationCount\":1,\"trait\":\"LB\",\"unit\":\"pts\",\"value\":null},"
              "{\"observationCount\":1,\"trait\":\"NO\",\"unit\":\"pts\",\"value\":0.1}],"
              "\"hasGenotype\":true,\"hasPedigree\":true,\"hasPhenotype\":true,\"id\":\"L1\","
              "\"knownParents\":[\"A\"],\"name\":\"L1\",\"phenotypeObservations\":2}],"
              "\"summary\":{\"a\":{\"x\":1,\"y\":1},\"z\":1}}");
}

TEST_F(reference_reader, lines_take_their_year_from_the_file_beside_the_database_when_there_is_one) {
    make_database(std::string(schema) +
                  "INSERT INTO lines VALUES('L1',1,2),('L2',0,0),('L3',1,1);"
                  "INSERT INTO pedigree VALUES('L1','A',NULL);");
    const fs::path years = m_resource_dir / "data" / "line-years.tsv";
    // Binary mode keeps the line ends exactly as given. Each call replaces the file and closes it
    // before the next read.
    const auto write_years = [&](const std::string& text) { std::ofstream(years, std::ios::binary) << text; };

    // Taken before the years file exists: its absence is not an error, and the records carry no
    // year at all instead of a null one.
    auto without = read_reference_snapshot(m_resource_dir);
    ASSERT_TRUE(without) << without.failure().message;
    for (const auto& record : json::parse(without.value())["lines"])
        EXPECT_FALSE(record.contains("year")) << "a programme without years gives no year member";

    // L2 has no row; the ghost names no line.
    write_years("line_id\tyear\nL3\t0\nL1\t1994\nghost\t2000\n");
    auto with = read_reference_snapshot(m_resource_dir);
    ASSERT_TRUE(with) << with.failure().message;
    // Once the file exists each record has the member. L2 gets null for its missing row, while L3
    // keeps a real 0, so the two stay distinguishable. The ghost row adds no record.
    EXPECT_EQ(json::parse(with.value())["lines"], json::array({with_year(line("L1", true, 2, {"A"}), 1994),
                                                               with_year(line("L2", false, 0, {}), nullptr),
                                                               with_year(line("L3", true, 1, {}), 0)}));
    // Looked up in the raw text, since the parsed records above say nothing about where the member
    // was written.
    EXPECT_NE(with.value().find(R"("phenotypeObservations":2,"year":1994})"), std::string::npos)
        << "year is written last, in name order";

    write_years("line_id\tyear\nL1\tlate\n");
    auto broken = read_reference_snapshot(m_resource_dir);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.failure().message,
              "Line years unavailable: line-years.tsv: line 2: the year is not a whole number from -1000000 "
              "to 1000000");
}

TEST_F(reference_reader, a_missing_file_is_reported_with_its_path_and_read_once_it_exists) {
    // SQLite's own message for this does not name the file, so the expected text has the path
    // appended.
    auto missing = read_reference_snapshot(m_resource_dir);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().message,
              "Reference database unavailable: unable to open database file: " + database().string());
    EXPECT_FALSE(fs::exists(database())) << "a read-only open must not create the file";

    // Creating the file after a failed read shows that the failure is not remembered: the next
    // call opens the path afresh. Empty tables are enough for it to succeed.
    make_database(schema);
    EXPECT_TRUE(read_reference_snapshot(m_resource_dir));
}

TEST_F(reference_reader, broken_files_fail_with_the_database_message) {
    { std::ofstream(database()) << std::string(4096, 'x'); }
    // SQLite does not examine the header until the first access, so this file opens and then fails
    // on reading. That is why the message starts with "reference database:" and not with the
    // "unavailable" wording used for a missing file.
    auto corrupt = read_reference_snapshot(m_resource_dir);
    ASSERT_FALSE(corrupt);
    EXPECT_EQ(corrupt.failure().message, "reference database: file is not a database");
}

TEST_F(reference_reader, a_file_without_the_four_tables_and_their_columns_fails_before_reading) {
    // The tables other than lines, so that a case using them differs from a valid schema in lines
    // alone. The first case leaves them out and lacks three tables, yet the message names
    // pedigree, the first one found missing.
    const std::string others =
        "CREATE TABLE pedigree(line_id, parent_1, parent_2);"
        "CREATE TABLE line_trait_summary(line_id, trait, mean_value, units, observation_count);"
        "CREATE TABLE dataset_summary(key, value);";
    const struct {
        const char* behaviour;
        std::string sql;
        const char* message;
    } cases[] = {
        {"a missing table", "CREATE TABLE lines(line_id, has_genotype, observation_count);",
         "reference database: table pedigree is missing"},
        {"a missing column", "CREATE TABLE lines(line_id, observation_count);" + others,
         "reference database: table lines: column has_genotype: missing"},
        // Reading this view would never end.
        {"a view where a table belongs",
         "CREATE VIEW lines AS WITH RECURSIVE r(line_id, has_genotype, observation_count) AS "
         "(SELECT 'L', 1, 1 UNION ALL SELECT line_id, has_genotype, observation_count + 1 FROM r) "
         "SELECT * FROM r;" +
             others,
         "reference database: table lines is a view, not a table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        fs::remove(database());
        make_database(c.sql);
        // The view offers the right column names, so a check of columns alone would pass it. The
        // refusal has to come from the kind of object, before a row is requested.
        auto refused = read_reference_snapshot(m_resource_dir);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.failure().message, c.message);
    }
}

TEST_F(reference_reader, a_read_past_its_time_budget_or_cancelled_stops_with_that_reason) {
    // The recursive query fills 200,000 lines and gives each one pedigree row, enough work that a
    // budget of 1 ms runs out during the read.
    make_database(std::string(schema) +
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                  "INSERT INTO lines SELECT 'L' || i, 1, 1 FROM n;"
                  "INSERT INTO pedigree SELECT line_id, 'A', 'B' FROM lines;");
    // Naming one option leaves the others at their defaults. Running out of time is a failure; no
    // partial snapshot is returned.
    auto slow = read_reference_snapshot(m_resource_dir, {.time_budget = std::chrono::milliseconds(1)});
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.failure().message, "reference database: reading took longer than 1 ms and was stopped");

    // The flag is set before the call, so the outcome does not depend on timing. The reader is
    // handed its address, so the flag has to outlive the call.
    const std::atomic<bool> closing{true};
    auto cancelled = read_reference_snapshot(m_resource_dir, {.cancel = &closing});
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.failure().message, "reference database: reading was stopped");

    // The same file with default options reads to the end, which shows that the two failures came
    // from the options and not from the data. One pedigree row per line means one record per line,
    // hence 200,000.
    auto whole = read_reference_snapshot(m_resource_dir);
    ASSERT_TRUE(whole) << whole.failure().message;
    EXPECT_EQ(json::parse(whole.value())["lines"].size(), 200000U);
}

TEST_F(reference_reader, a_database_locked_beyond_the_timeout_fails_and_frees_it_afterwards) {
    make_database(schema);
    auto writer = sql::connection::open(database().string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(writer);
    // An exclusive transaction in SQLite's default journal mode keeps other connections from
    // reading as well as writing, so the reader meets the lock however little it asks for.
    ASSERT_TRUE(writer.value().exec("BEGIN EXCLUSIVE; INSERT INTO lines VALUES('L1',1,1);"));
    // The short timeout bounds how long SQLite retries before giving up, which keeps the test
    // quick while the lock is held throughout.
    auto locked = read_reference_snapshot(m_resource_dir, {.busy_timeout_ms = 20});
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.failure().message, "reference database: database is locked");

    ASSERT_TRUE(writer.value().exec("COMMIT"));
    // The failed call closed its connection: the writer can take the lock again at once.
    ASSERT_TRUE(writer.value().exec("BEGIN EXCLUSIVE; COMMIT;"));
    // With the transaction committed, a new call succeeds and sees the one line that was inserted
    // under the lock.
    auto after = read_reference_snapshot(m_resource_dir);
    ASSERT_TRUE(after);
    EXPECT_EQ(json::parse(after.value())["lines"].size(), 1U);
}

TEST_F(reference_reader, the_command_answers_with_the_snapshot_text_or_the_failure_string) {
    facilities::host_paths paths;
    paths.executable_dir = m_resource_dir;
    paths.resource_dir = m_resource_dir;
    // Registering the command needs an event sink, but its answer comes through the reply, so
    // messages to a channel are dropped.
    struct null_sink : bridge::event_sink {
        void to_channel(bridge::channel_id /*channel*/, bridge::json /*message*/) override {}
    } sink;
    bridge::command_registry registry;
    register_reference_commands(registry, {paths, sink});
    const bridge::command* command = registry.find("reference_snapshot");
    ASSERT_NE(command, nullptr);

    // Holds what the reply delivered together with the thread it ran on, so that the thread can be
    // compared after the call has returned.
    struct answer {
        bool ok;
        std::string text;
        std::thread::id thread;
    };
    // Answered from the reader thread, never the caller's: the main loop stays free while the file is read.
    auto call = [&] {
        // A promise cannot be copied, so the callback shares ownership of it. This keeps it alive
        // until the reply has run, even if the caller gets its answer and returns first.
        auto promise = std::make_shared<std::promise<answer>>();
        auto future = promise->get_future();
        (*command)(json::object(), bridge::reply([promise](bool ok, std::string text) {
                       // The id is taken inside the callback, so it identifies the thread that
                       // answers and not the one that issued the command.
                       promise->set_value({ok, std::move(text), std::this_thread::get_id()});
                   }));
        // Turns the asynchronous answer into a plain return value. There is no time limit, and the
        // local promise is still held, so a command that dropped its reply would hang the test
        // here instead of raising an error.
        return future.get();
    };
    const answer missing = call();
    make_database(schema);
    const answer read = call();
    // Stops the reader after both real answers have arrived. Calls made from here on get the
    // closing message checked at the end.
    stop_reference_reader();

    EXPECT_FALSE(missing.ok);
    // A failure travels as a JSON string, quotes included, so it is parsed before comparison. A
    // success is the snapshot text itself and is compared as it stands.
    EXPECT_EQ(json::parse(missing.text),
              "Reference database unavailable: unable to open database file: " + database().string());
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.text, "{\"lines\":[],\"summary\":{}}");
    EXPECT_NE(read.thread, std::this_thread::get_id());
    // Stopping does not leave callers waiting: the command still replies, with a failure, even
    // though the database is present and readable by now.
    const answer closing = call();
    EXPECT_EQ(json::parse(closing.text), "reference database: Tandura is closing");
}

}  // namespace
}  // namespace tandura::reference
