// The reference reader over small databases made in the test: record building, ordering and every failure
// text.
#include "reference/reference_snapshot.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

class reference_reader : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tandura-reference-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_resource_dir = pattern;
        fs::create_directories(m_resource_dir / "data");
    }
    void TearDown() override { fs::remove_all(m_resource_dir); }

    fs::path database() const { return m_resource_dir / "data" / "tandura-reference.sqlite"; }

    void make_database(const std::string& sql) const {
        auto db = sql::connection::open(database().string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(db) << db.failure().message;
        auto made = db.value().exec(("PRAGMA synchronous=OFF;" + sql).c_str());
        ASSERT_TRUE(made) << made.failure().message;
    }

    fs::path m_resource_dir;
};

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

json estimate(const std::string& trait, json value, const std::string& unit, std::int64_t count) {
    return {{"trait", trait}, {"value", value}, {"unit", unit}, {"observationCount", count}};
}

struct snapshot_case {
    const char* behaviour;
    std::string rows;            // inserted after the schema
    json expected;               // the snapshot, when the call succeeds
    std::string expected_error;  // the failure text, when it does not
};

TEST_F(reference_reader, builds_each_snapshot_or_fails_with_the_exact_text) {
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
         nullptr, "Invalid column type Text at index: 2, name: mean_value"},
        {"a summary value stored as an integer fails the call",
         "INSERT INTO dataset_summary VALUES('line_count',1234);", nullptr,
         "Invalid column type Integer at index: 1, name: value"},
        {"a null genotype flag fails the call", "INSERT INTO lines VALUES('L1',NULL,1);", nullptr,
         "Invalid column type Null at index: 1, name: has_genotype"},
        {"a real observation count fails the call", "INSERT INTO lines VALUES('L1',1,2.0);", nullptr,
         "Invalid column type Real at index: 2, name: observation_count"},
        {"an integer parent fails the call",
         "INSERT INTO lines VALUES('L1',1,1); INSERT INTO pedigree VALUES('L1',7,NULL);", nullptr,
         "Invalid column type Integer at index: 3, name: parent_1"},
        {"a blob line id fails the call", "INSERT INTO lines VALUES(x'4c31',1,1);", nullptr,
         "Invalid column type Blob at index: 0, name: line_id"},
        {"a null estimate count fails the call",
         "INSERT INTO lines VALUES('L1',1,1);"
         "INSERT INTO line_trait_summary VALUES('L1','GY',1,'kg/ha',NULL);",
         nullptr, "Invalid column type Null at index: 4, name: observation_count"},
        {"invalid UTF-8 in a text column fails the call",
         "INSERT INTO lines VALUES('L1',1,1); INSERT INTO line_trait_summary "
         "VALUES('L1','GY',1,CAST(x'6b67ff' AS TEXT),1);",
         nullptr, "invalid UTF-8 in column 3 (units) at byte 2"},
        {"a bare word as a summary value fails with the parser's position",
         "INSERT INTO dataset_summary VALUES('seed','simulated');", nullptr,
         "syntax error while parsing value - invalid literal; last read: 's' at line 1 column 1"},
        {"text after the summary document fails the call", "INSERT INTO dataset_summary VALUES('n','12 13');",
         nullptr,
         "syntax error while parsing value - unexpected number literal; expected end of input at line 1 "
         "column 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        fs::remove(database());
        make_database(std::string(schema) + c.rows);
        auto snapshot = read_reference_snapshot(m_resource_dir);
        if (c.expected_error.empty()) {
            ASSERT_TRUE(snapshot) << snapshot.failure().message;
            EXPECT_EQ(json::parse(snapshot.value()), c.expected);
        } else {
            ASSERT_FALSE(snapshot);
            EXPECT_EQ(snapshot.failure().message, c.expected_error);
        }
    }
}

TEST_F(reference_reader, writes_members_in_name_order_and_numbers_in_their_shortest_form) {
    make_database(std::string(schema) +
                  "INSERT INTO lines VALUES('L1',1,2); INSERT INTO pedigree VALUES('L1','A',NULL);"
                  "INSERT INTO line_trait_summary VALUES('L1','GY',5,'kg/ha',2),('L1','NO',0.1,'pts',1),"
                  "('L1','LB',9e999,'pts',1);"
                  "INSERT INTO dataset_summary VALUES('z','1'),('a','{\"y\":1,\"x\":1.0}');");
    auto snapshot = read_reference_snapshot(m_resource_dir);
    ASSERT_TRUE(snapshot) << snapshot.failure().message;
    EXPECT_EQ(snapshot.value(),
              "{\"lines\":[{\"estimates\":["
              "{\"observationCount\":2,\"trait\":\"GY\",\"unit\":\"kg/ha\",\"value\":5},"
              "{\"observationCount\":1,\"trait\":\"LB\",\"unit\":\"pts\",\"value\":null},"
              "{\"observationCount\":1,\"trait\":\"NO\",\"unit\":\"pts\",\"value\":0.1}],"
              "\"hasGenotype\":true,\"hasPedigree\":true,\"hasPhenotype\":true,\"id\":\"L1\","
              "\"knownParents\":[\"A\"],\"name\":\"L1\",\"phenotypeObservations\":2}],"
              "\"summary\":{\"a\":{\"x\":1,\"y\":1},\"z\":1}}");
}

TEST_F(reference_reader, a_missing_file_is_reported_with_its_path_and_read_once_it_exists) {
    auto missing = read_reference_snapshot(m_resource_dir);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().message,
              "Reference database unavailable: unable to open database file: " + database().string());
    EXPECT_FALSE(fs::exists(database())) << "a read-only open must not create the file";

    make_database(schema);
    EXPECT_TRUE(read_reference_snapshot(m_resource_dir));
}

TEST_F(reference_reader, broken_files_fail_with_the_database_message) {
    { std::ofstream(database()) << std::string(4096, 'x'); }
    auto corrupt = read_reference_snapshot(m_resource_dir);
    ASSERT_FALSE(corrupt);
    EXPECT_EQ(corrupt.failure().message, "file is not a database");

    fs::remove(database());
    make_database("CREATE TABLE lines(line_id, has_genotype, observation_count);");
    auto incomplete = read_reference_snapshot(m_resource_dir);
    ASSERT_FALSE(incomplete);
    EXPECT_EQ(incomplete.failure().message, "no such table: pedigree");
}

TEST_F(reference_reader, a_database_locked_beyond_the_timeout_fails_and_frees_it_afterwards) {
    make_database(schema);
    auto writer = sql::connection::open(database().string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer.value().exec("BEGIN EXCLUSIVE; INSERT INTO lines VALUES('L1',1,1);"));
    auto locked = read_reference_snapshot(m_resource_dir, {.busy_timeout_ms = 20});
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.failure().message, "database is locked");

    ASSERT_TRUE(writer.value().exec("COMMIT"));
    // The failed call closed its connection: the writer can take the lock again at once.
    ASSERT_TRUE(writer.value().exec("BEGIN EXCLUSIVE; COMMIT;"));
    auto after = read_reference_snapshot(m_resource_dir);
    ASSERT_TRUE(after);
    EXPECT_EQ(json::parse(after.value())["lines"].size(), 1u);
}

TEST_F(reference_reader, the_command_answers_with_the_snapshot_text_or_the_failure_string) {
    facilities::host_paths paths{
        .executable_dir = m_resource_dir, .resource_dir = m_resource_dir, .config_dir = {}, .data_dir = {}};
    struct null_sink : bridge::event_sink {
        void to_channel(bridge::channel_id, bridge::json) override {}
    } sink;
    bridge::command_registry registry;
    register_reference_commands(registry, {paths, sink});
    const bridge::command* command = registry.find("reference_snapshot");
    ASSERT_NE(command, nullptr);

    std::vector<std::pair<bool, std::string>> answers;
    auto call = [&] {
        (*command)(json::object(),
                   bridge::reply([&](bool ok, std::string text) { answers.emplace_back(ok, text); }));
    };
    call();
    make_database(schema);
    call();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0].first);
    EXPECT_EQ(json::parse(answers[0].second),
              "Reference database unavailable: unable to open database file: " + database().string());
    EXPECT_TRUE(answers[1].first);
    EXPECT_EQ(answers[1].second, "{\"lines\":[],\"summary\":{}}");
}

}  // namespace
}  // namespace tandura::reference
