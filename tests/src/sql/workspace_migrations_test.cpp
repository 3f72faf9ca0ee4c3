// Start-up of the workspace database over real files: creation, upgrade, and refusal of altered history.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/sqlite.hpp"
#include "lib/facilities/sql/migrations.hpp"
#include "lib/facilities/sql/sql_facility.hpp"
#include "lib/facilities/sql/workspace_leftovers.hpp"
#include "lib/facilities/sql/workspace_marker.hpp"

namespace tandura::facilities {
namespace {

namespace fs = std::filesystem;

// Drops whatever is sent to a channel. start_sql_facility requires a sink, but these tests judge
// start-up by its status, its recovery report and the files on disk.
struct null_sink : bridge::event_sink {
    void to_channel(bridge::channel_id /*channel*/, bridge::json /*message*/) override {}
};

// The fixture only prepares paths. Each test first lays out the configuration directory as an
// earlier run, a crash or a user might have left it, then calls start() and inspects the result
// through connections of its own.
class workspace_start : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tandura-workspace-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // The directory is named but not created, because the first-start test depends on its
        // absence. Tests that place files in it beforehand create it themselves.
        m_paths.config_dir = m_root / "config" / "com.tandura.desktop";
    }
    void TearDown() override {
        // Runs after tests that have already stopped the facility and after those whose start was
        // refused, so stopping has to be harmless when nothing is running.
        stop_sql_facility();
        fs::remove_all(m_root);
    }

    // The status converts to true on success. Otherwise failure().message holds the reason that
    // the refusal tests compare.
    status start() { return start_sql_facility({m_paths, m_sink}); }
    [[nodiscard]] fs::path database() const { return m_paths.config_dir / "tandura.db"; }

    // Opens the file directly, with none of the start-up checks or migrations. The create flag
    // serves make_version_2_workspace, where no file exists yet, but the directory must already be
    // there.
    [[nodiscard]] sql::connection open() const {
        auto db = sql::connection::open(database().string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        EXPECT_TRUE(db) << db.failure().message;
        return std::move(db.value());
    }

    // Returns the first column of every row as text, so counts are compared as strings such as
    // "4". A query that cannot be prepared records a failure and gives an empty list, without
    // touching the missing statement.
    static std::vector<std::string> column(sql::connection& db, const std::string& query) {
        std::vector<std::string> values;
        auto stmt = db.prepare(query);
        EXPECT_TRUE(stmt) << stmt.failure().message;
        if (!stmt) return values;
        while (stmt.value().step().value()) values.emplace_back(stmt.value().column_text(0));
        return values;
    }

    // A workspace as an earlier build left it: versions 1 and 2 applied and recorded, one candidate saved.
    void make_version_2_workspace() {
        // SQLite creates a missing file but not a missing directory.
        fs::create_directories(m_paths.config_dir);
        sql::connection db = open();
        ASSERT_TRUE(
            db.exec("CREATE TABLE _sqlx_migrations (version BIGINT PRIMARY KEY, description TEXT NOT NULL, "
                    "installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, success BOOLEAN NOT NULL, "
                    "checksum BLOB NOT NULL, execution_time BIGINT NOT NULL)"));
        // Taking the real texts from workspace_migrations keeps this old workspace in step with
        // the history that start-up checks it against.
        for (const auto& m : sql::workspace_migrations().first(2)) {
            ASSERT_TRUE(db.exec(std::string(m.statement).c_str()));
            auto record = db.prepare(
                "INSERT INTO _sqlx_migrations (version, description, success, checksum, "
                "execution_time) VALUES (?1, ?2, TRUE, ?3, 1000)");
            ASSERT_TRUE(record);
            // Start-up compares this digest with the one of its own text. If they differed, the
            // workspace would be refused and could not be used to test an upgrade.
            const std::string checksum = sql::sha384(m.statement);
            ASSERT_TRUE(record.value().bind_int64(1, m.version));
            ASSERT_TRUE(record.value().bind_text(2, m.description));
            ASSERT_TRUE(record.value().bind_blob(3, checksum.data(), static_cast<int>(checksum.size())));
            ASSERT_TRUE(record.value().run());
        }
        // The row leaves out the tags and names no analysis_json, a column that versions 1 and 2
        // do not have. The upgrade test checks what both read afterwards.
        ASSERT_TRUE(db.exec(
            "INSERT INTO candidates (id, name, parent_a, parent_b, created_at, updated_at) "
            "VALUES ('c1', 'Kept', 'A', 'B', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')"));
    }

    fs::path m_root;
    host_paths m_paths;
    null_sink m_sink;
};

// Writes two digits per byte, high half first: 0xdc gives 13 and 12, hence "dc". The loop variable
// is unsigned because a plain char may be negative from 0x80 up, and the shifted value would then
// index before the table.
std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

// Workspaces record each text's digest: a reformatted text would refuse every workspace that applied it.
TEST(workspace_migrations, texts_have_their_recorded_lengths_and_digests) {
    const auto migrations = sql::workspace_migrations();
    // A new migration changes this count and also the other expectations in these tests that name
    // four records. The existing entries must keep their place and text.
    ASSERT_EQ(migrations.size(), 4U);
    // The lengths change with a single added or dropped character, whitespace included, so an
    // automatic reformatting shows up here first.
    EXPECT_EQ(migrations[0].statement.size(), 454U);
    EXPECT_EQ(migrations[1].statement.size(), 208U);
    EXPECT_EQ(migrations[2].statement.size(), 53U);
    EXPECT_EQ(migrations[3].statement.size(), 2352U);
    EXPECT_EQ(
        hex(sql::sha384(migrations[3].statement)),
        "1dc43e2c0bf6d0dab554298c9c05a1f382f18db2178b2a49057c6fb76973b99295ef4d6c4a4fe4e0e3f5fcbe88a3bc7d");
    // 384 bits are 48 bytes. The digest is raw binary, which is why it is bound and read as a blob
    // and goes through hex() only to be compared with readable text.
    EXPECT_EQ(sql::sha384("abc").size(), 48U);
}

TEST_F(workspace_start, a_first_start_creates_the_directory_the_file_and_the_whole_schema) {
    // Confirms the starting point, since otherwise the test could pass on a directory that
    // something else had made.
    ASSERT_FALSE(fs::exists(m_paths.config_dir));
    auto started = start();
    ASSERT_TRUE(started) << started.failure().message;
    ASSERT_TRUE(fs::exists(database()));

    sql::connection db = open();
    // Each record is joined into one text, such as "1:create candidates table:1:1". The elapsed
    // time differs between runs, so only whether it is non-negative is compared, giving the final
    // 1.
    EXPECT_EQ(
        column(db,
               "SELECT version || ':' || description || ':' || success || ':' || (execution_time >= 0) "
               "FROM _sqlx_migrations ORDER BY version"),
        (std::vector<std::string>{"1:create candidates table:1:1", "2:create seed_state marker table:1:1",
                                  "3:persist authoritative analysis snapshots:1:1",
                                  "4:keep research notes and review history:1:1"}));
    // The stored digests are compared as raw bytes with freshly computed ones. The next start
    // makes the same comparison to decide whether the history is unaltered.
    for (const auto& m : sql::workspace_migrations()) {
        auto stmt = db.prepare("SELECT checksum FROM _sqlx_migrations WHERE version = ?1");
        ASSERT_TRUE(stmt.value().bind_int64(1, m.version));
        ASSERT_TRUE(stmt.value().step().value());
        EXPECT_EQ(stmt.value().column_blob(0), sql::sha384(m.statement)) << "version " << m.version;
    }
    // Ordering by cid gives the columns in table order. analysis_json comes last because it is
    // added to the existing table after version 2.
    EXPECT_EQ(
        column(db, "SELECT name FROM pragma_table_info('candidates') ORDER BY cid"),
        (std::vector<std::string>{"id", "name", "parent_a", "parent_b", "notes", "source", "review_status",
                                  "tags", "created_at", "updated_at", "analysis_json"}));
    EXPECT_EQ(column(db, "SELECT name FROM pragma_table_info('seed_state') ORDER BY cid"),
              (std::vector<std::string>{"key", "seeded_at", "demo_count", "status"}));
    // Write-ahead logging is a property stored in the file, so this separate connection sees the
    // mode that start-up chose.
    EXPECT_EQ(column(db, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});

    // A second start finds everything applied and changes nothing.
    stop_sql_facility();
    // The connection opened above stays open across the restart and reads the same file. Four
    // records rather than eight show that nothing was applied twice.
    ASSERT_TRUE(start());
    EXPECT_EQ(column(db, "SELECT count(*) FROM _sqlx_migrations"), std::vector<std::string>{"4"});
}

TEST_F(workspace_start, a_version_2_workspace_gains_the_later_migrations_and_keeps_its_rows) {
    make_version_2_workspace();
    auto started = start();
    ASSERT_TRUE(started) << started.failure().message;
    sql::connection db = open();
    EXPECT_EQ(column(db, "SELECT version FROM _sqlx_migrations ORDER BY version"),
              (std::vector<std::string>{"1", "2", "3", "4"}));
    // Joining with || gives NULL as soon as one part is NULL, so ifnull keeps the row readable.
    // The candidate saved without tags or analysis comes out as "Kept:[]:null".
    EXPECT_EQ(
        column(db, "SELECT name || ':' || tags || ':' || ifnull(analysis_json, 'null') FROM candidates"),
        std::vector<std::string>{"Kept:[]:null"});
    // Its creation is in the history from now on; the status it was created with is not known.
    EXPECT_EQ(column(db,
                     "SELECT candidate_id || ':' || kind || ':' || ifnull(new_value, '-') || ':' || at FROM "
                     "candidate_events"),
              std::vector<std::string>{"c1:created:-:2025-01-01T00:00:00.000Z"});
}

// What the triggers record for each statement the store sends, and what they leave alone.
TEST_F(workspace_start, the_history_records_creation_and_each_real_change_and_goes_with_its_candidate) {
    // The facility runs only to create the schema. Triggers live in the database file, so they
    // fire just the same for the test's own connection once it has stopped.
    ASSERT_TRUE(start());
    stop_sql_facility();
    sql::connection db = open();
    const auto run = [&](const char* statement) { ASSERT_TRUE(db.exec(statement)) << statement; };
    // This yields the event "created:->draft@t0": there is no old value, and the new one is the
    // status the candidate was created with.
    run("INSERT INTO candidates (id, name, parent_a, parent_b, notes, source, review_status, tags, "
        "created_at, "
        "updated_at) VALUES ('c1', 'One', 'A', 'B', '', 'manual', 'draft', '[]', 't0', 't0')");
    // The store rewrites every changeable column on each update; only what differs is recorded.
    run("UPDATE candidates SET name = 'One', notes = '', review_status = 'draft', tags = '[]', updated_at = "
        "'t1' "
        "WHERE id = 'c1'");
    // Only the status differs from the stored row, so a single event from draft to review is
    // expected at t2, and none for the three columns rewritten unchanged.
    run("UPDATE candidates SET name = 'One', notes = '', review_status = 'review', tags = '[]', updated_at = "
        "'t2' "
        "WHERE id = 'c1'");
    // Name, notes and tags all change, but only notes and tags produce events. A rename leaves no
    // trace in the history.
    run("UPDATE candidates SET name = 'Renamed', notes = 'why', review_status = 'review', tags = '[\"x\"]', "
        "updated_at = 't3' WHERE id = 'c1'");
    // An analysis event carries neither the old nor the new text, only that it was replaced and
    // when. Sending the same text again at t5 adds nothing.
    run("UPDATE candidates SET analysis_json = '{}', updated_at = 't4' WHERE id = 'c1'");
    run("UPDATE candidates SET analysis_json = '{}', updated_at = 't5' WHERE id = 'c1'");
    // A dash stands for NULL, whereas an empty text leaves nothing: "notes:>why@t3" had empty
    // notes before. Sorting by time and then kind fixes the order of the two events that share t3.
    EXPECT_EQ(
        column(db,
               "SELECT kind || ':' || ifnull(old_value, '-') || '>' || ifnull(new_value, '-') || '@' || at "
               "FROM candidate_events WHERE candidate_id = 'c1' ORDER BY at, kind"),
        (std::vector<std::string>{"created:->draft@t0", "status:draft>review@t2", "notes:>why@t3",
                                  "tags:[]>[\"x\"]@t3", "analysis:->-@t4"}));
    // Removing the candidate takes its events with it, so the history table is empty although
    // nothing was deleted from it directly.
    run("DELETE FROM candidates WHERE id = 'c1'");
    EXPECT_EQ(column(db, "SELECT count(*) FROM candidate_events"), std::vector<std::string>{"0"});
}

TEST_F(workspace_start, research_notes_keep_one_order_for_a_pair) {
    ASSERT_TRUE(start());
    stop_sql_facility();
    sql::connection db = open();
    // min('B', 'A') is 'A' and max is 'B', so the pair is stored as A, B however the caller
    // ordered it.
    ASSERT_TRUE(
        db.exec("INSERT INTO notes (parent_a, parent_b, text, created_at) VALUES (min('B', 'A'), "
                "max('B', 'A'), 'n', 't')"));
    EXPECT_EQ(column(db, "SELECT parent_a || parent_b FROM notes"), std::vector<std::string>{"AB"});
    // The same values with the parents reversed are rejected by the database itself. A writer that
    // skips the min and max gets an error, not a second order for the same pair.
    EXPECT_FALSE(
        db.exec("INSERT INTO notes (parent_a, parent_b, text, created_at) VALUES ('B', 'A', 'n', 't')"));
}

TEST_F(workspace_start, altered_migration_history_refuses_start_up_and_leaves_the_file_as_it_was) {
    // `tamper` is the SQL that alters the recorded history, and `message` is the complete text
    // expected, not a part of it.
    struct refusal_case {
        const char* behaviour;
        const char* tamper;
        const char* message;
    };
    const std::vector<refusal_case> cases = {
        {"a modified version 2 text", "UPDATE _sqlx_migrations SET checksum = x'00' WHERE version = 2",
         "migration 2 was applied to the workspace database with a different text"},
        {"a partially applied migration", "UPDATE _sqlx_migrations SET success = FALSE WHERE version = 1",
         "migration 1 was left partially applied; the workspace database needs repair"},
        {"a version this build does not know",
         "INSERT INTO _sqlx_migrations (version, description, success, checksum, execution_time) "
         "VALUES (7, 'from the future', TRUE, x'00', 1)",
         "migration 7 was applied to the workspace database but is unknown to this version of Tandura"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Each case changes the history for good, and the helper creates its tables anew, so the
        // directory is cleared first.
        fs::remove_all(m_paths.config_dir);
        make_version_2_workspace();
        {
            // The inner block closes this connection before start-up opens the file.
            sql::connection db = open();
            ASSERT_TRUE(db.exec(c.tamper));
        }
        auto started = start();
        ASSERT_FALSE(started);
        EXPECT_EQ(started.failure().message, c.message);
        // Still being without analysis_json shows that the later migrations did not run: the
        // history is judged before anything is applied. The saved candidate must also still be
        // there.
        sql::connection db = open();
        EXPECT_EQ(
            column(db, "SELECT count(*) FROM pragma_table_info('candidates') WHERE name = 'analysis_json'"),
            std::vector<std::string>{"0"});
        EXPECT_EQ(column(db, "SELECT name FROM candidates"), std::vector<std::string>{"Kept"});
    }
}

// Reads the file byte for byte in binary mode, for comparing copies exactly. A file that cannot be
// opened gives an empty string.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening for both reading and writing keeps the rest of the file, where writing alone would
// truncate it. The file has to exist, and its length stays the same as long as the bytes end
// within it.
void overwrite(const fs::path& file, std::uintmax_t offset, const std::string& bytes) {
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(workspace_start, a_damaged_file_is_kept_aside_intact_and_a_new_workspace_started) {
    // `damage` is run on the path of a closed, well-filled workspace, and `reason` is a part of
    // the explanation that the recovery report must contain.
    struct damage_case {
        const char* behaviour;
        std::function<void(const fs::path&)> damage;
        const char* reason;
    };
    const std::vector<damage_case> cases = {
        {"a 0-byte file beside a non-empty write-ahead log",
         [](const fs::path& db) {
             // The log beside it is what makes this damage. A file of 0 bytes without one is taken
             // for a new workspace, as a later test shows.
             fs::resize_file(db, 0);
             std::ofstream(db.string() + "-wal", std::ios::binary) << std::string(4096, 'w');
         },
         "the database file is empty but its write-ahead log is not"},
        {"a file cut off half-way", [](const fs::path& db) { fs::resize_file(db, fs::file_size(db) / 2); },
         "database disk image is malformed"},
        {"pages overwritten with zeros",
         [](const fs::path& db) {
             // With 4096-byte pages the write starts at byte 16384, the beginning of page 5, and
             // its 12288 zeros cover pages 5 to 7. Page 1 is untouched, so the file still opens as
             // SQLite.
             overwrite(db, std::uintmax_t{4096} * 4, std::string(std::size_t{4096} * 3, '\0'));
         },
         "database disk image is malformed"},
        {"a header that is not SQLite's",
         [](const fs::path& db) { overwrite(db, 0, "this is not a database header!!"); },
         "file is not a database"},
        {"an index that no longer matches its table",
         [](const fs::path& db) {
             // Every page stays readable; only a check that reads each index against its rows finds it.
             auto opened = sql::connection::open(db.string(), SQLITE_OPEN_READWRITE);
             // Only the stored definition changes. The index entries keep their former column
             // order and so disagree with the definition now claimed for them.
             ASSERT_TRUE(opened.value().exec(
                 "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = 'CREATE INDEX "
                 "candidate_events_by_candidate ON candidate_events (at, candidate_id)' WHERE name = "
                 "'candidate_events_by_candidate'"));
         },
         "the integrity check failed"},
        {"a dropped candidates table",
         [](const fs::path& db) {
             auto opened = sql::connection::open(db.string(), SQLITE_OPEN_READWRITE);
             // The file remains a well-formed database after this, so the problem is found by
             // comparing its tables with the expected ones and not by SQLite.
             ASSERT_TRUE(opened.value().exec("DROP TABLE candidates"));
         },
         "table candidates is missing"},
        {"candidates replaced by a view",
         [](const fs::path& db) {
             auto opened = sql::connection::open(db.string(), SQLITE_OPEN_READWRITE);
             ASSERT_TRUE(opened.value().exec("DROP TABLE candidates"));
             // The table has to go first because SQLite does not allow a view with the name of an
             // existing table. Looking for the name alone would not notice the exchange.
             ASSERT_TRUE(opened.value().exec("CREATE VIEW candidates AS SELECT 1 AS id"));
         },
         "candidates is a view, not a table"},
        {"a column lost",
         [](const fs::path& db) {
             auto opened = sql::connection::open(db.string(), SQLITE_OPEN_READWRITE);
             // SQLite keeps a column a trigger names; the damage takes the trigger with it.
             ASSERT_TRUE(
                 opened.value().exec("DROP TRIGGER candidate_analysis_replaced; ALTER TABLE candidates DROP "
                                     "COLUMN analysis_json"));
         },
         "table candidates has no column analysis_json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        fs::remove_all(m_paths.config_dir);
        ASSERT_TRUE(start());
        stop_sql_facility();
        {
            // Enough saved candidates to span many pages.
            sql::connection db = open();
            // 3000 rows with 200 characters of notes each are 600,000 bytes, more than 146 pages,
            // so both the cut and the zeros hit pages in use. When the block ends, closing the
            // last connection folds the log into the file, and the damage then meets all of the
            // rows.
            ASSERT_TRUE(
                db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                        "INSERT INTO candidates (id, name, parent_a, parent_b, notes, created_at, "
                        "updated_at) SELECT 'c' || i, 'Cross ' || i, 'A', 'B', printf('%.200c', 'n'), "
                        "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z' FROM n"));
        }
        c.damage(database());
        // Taken after the damage and before start-up, as this is the state that the kept copy has
        // to match exactly.
        const std::string damaged_bytes = contents(database());
        const bool had_log = fs::exists(database().string() + "-wal");
        const std::string damaged_log = had_log ? contents(database().string() + "-wal") : "";

        // Damage does not stop the host: start-up succeeds on a fresh workspace and reports what
        // it set aside. An altered migration history, in contrast, refuses to start.
        auto started = start();
        ASSERT_TRUE(started) << started.failure().message;
        const auto recovery = workspace_recovery();
        ASSERT_TRUE(recovery.has_value());
        // The name ends in a date, a T, a time and a Z, as in tandura.db.damaged-20250601T083000Z.
        // regex_match has to cover the whole name, so a stray suffix fails.
        EXPECT_TRUE(std::regex_match(recovery->kept_file, std::regex(R"(tandura\.db\.damaged-\d{8}T\d{6}Z)")))
            << recovery->kept_file;
        EXPECT_EQ(recovery->kept_path, m_paths.config_dir / recovery->kept_file);
        EXPECT_NE(recovery->reason.find(c.reason), std::string::npos) << recovery->reason;
        EXPECT_EQ(contents(recovery->kept_path), damaged_bytes)
            << "the kept file is the damaged one, unchanged";
        if (had_log) {
            // The log is kept under the new name plus "-wal", the name by which SQLite pairs a log
            // with its database.
            EXPECT_EQ(contents(recovery->kept_path.string() + "-wal"), damaged_log);
        }

        sql::connection db = open();
        // The live file is an empty workspace with the full schema, not a partial rescue of the
        // old rows.
        EXPECT_EQ(column(db, "SELECT count(*) FROM candidates"), std::vector<std::string>{"0"});
        EXPECT_EQ(column(db, "SELECT count(*) FROM _sqlx_migrations"), std::vector<std::string>{"4"});
        stop_sql_facility();
    }
}

TEST_F(workspace_start, an_empty_file_without_a_log_is_a_new_workspace) {
    fs::create_directories(m_paths.config_dir);
    { std::ofstream(database(), std::ios::binary); }
    auto started = start();
    ASSERT_TRUE(started) << started.failure().message;
    // Nothing was lost, so there must be no recovery report. The loop below also makes sure that
    // no damaged copy appeared beside the file.
    EXPECT_FALSE(workspace_recovery().has_value());
    sql::connection db = open();
    EXPECT_EQ(column(db, "SELECT count(*) FROM _sqlx_migrations"), std::vector<std::string>{"4"});
    for (const auto& entry : fs::directory_iterator(m_paths.config_dir)) {
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
    }
}

TEST_F(workspace_start, tables_without_their_migration_records_refuse_start_up_with_that_reason) {
    make_version_2_workspace();
    {
        sql::connection db = open();
        ASSERT_TRUE(db.exec("DROP TABLE _sqlx_migrations"));
    }
    // Read once the block has closed its connection, so the bytes are settled. The later
    // comparison proves that the refused start wrote nothing to the file.
    const std::string before = contents(database());
    auto started = start();
    ASSERT_FALSE(started);
    EXPECT_EQ(
        started.failure().message,
        "the workspace database has tables (candidates, seed_state) but no record of its migrations (the "
        "table _sqlx_migrations is missing), so Tandura cannot tell which of them it holds; it was left "
        "unchanged");
    EXPECT_EQ(contents(database()), before);
    // Refusing differs from recovering: the file is neither renamed nor replaced, so there is no
    // kept copy to report.
    EXPECT_FALSE(workspace_recovery().has_value());
}

TEST_F(workspace_start, a_configuration_directory_that_cannot_be_made_refuses_start_up) {
    // Only the parent is created. A regular file then takes the name the directory needs, which
    // makes creating it fail.
    fs::create_directories(m_root / "config");
    { std::ofstream(m_root / "config" / "com.tandura.desktop") << "a file where the directory should be"; }
    auto started = start();
    ASSERT_FALSE(started);
    EXPECT_NE(started.failure().message.find("cannot create the configuration directory"), std::string::npos);
}

// What a host killed after saving `rows` candidates leaves: the workspace, its log holding those rows, and
// the marker saying the file was open.
void kill_after_saving(const fs::path& file, int rows) {
    // Opens the workspace without the facility because the steps below need the connection's own
    // handle and control over how it closes.
    auto opened = sql::open_workspace(file, std::chrono::system_clock::now());
    ASSERT_TRUE(opened) << opened.failure().message;
    sql::connection& db = opened.value().db;
    // A killed process checkpoints nothing and leaves its log behind.
    ASSERT_EQ(sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    auto insert = db.prepare(
        "INSERT INTO candidates (id, name, parent_a, parent_b, created_at, updated_at) "
        "VALUES (?1, ?1, 'A', 'B', 't', 't')");
    ASSERT_TRUE(insert);
    // One commit each, as the page saves them.
    for (int i = 1; i <= rows; ++i) {
        // A statement that has been stepped must be reset before new values can be bound to it. On
        // the first pass there is nothing to undo.
        ASSERT_TRUE(insert.value().reset());
        ASSERT_TRUE(insert.value().bind_text(1, "k" + std::to_string(i)));
        ASSERT_TRUE(insert.value().run());
    }
    // Finalises the insert first, because SQLite does not fully close a connection that still has
    // a live statement.
    insert.value() = sql::statement();
    const fs::path marker = file.string() + ".marker";
    // Read while the workspace is open, since closing it may change the marker.
    const std::string open_marker = contents(marker);
    // Assigning an error destroys the workspace held in the result and so closes its connection.
    opened = error{};
    // Puts back the marker as it read while open, so the next start finds no sign of an orderly
    // close.
    std::ofstream(marker, std::ios::trunc) << open_marker;
}

TEST_F(workspace_start, changes_lost_outside_the_host_are_reported_and_the_latest_automatic_backup_offered) {
    // `kind` without a value means that no report is expected. `reason` is a part of the reported
    // text, while `kept` has to match the kept file's entire name.
    struct loss_case {
        const char* behaviour;
        int rows_kept;  // of 20 saved
        std::function<void(const fs::path&)> damage;
        std::optional<sql::recovery_kind> kind;
        const char* reason;
        const char* kept;  // the pattern of the kept file's name, or "" when nothing is kept
    };
    // A log is a 32-byte header followed by frames of a 24-byte header and a 4096-byte page.
    // Offset 32 + 24 + 100 = 156 is thus inside the first frame's page. The third frame begins at
    // 32 + 2 * 4120 = 8272, and the 16 bytes written 4 further on cover its salts. Offset 16 of
    // the file is where the log header keeps its own salts.
    const std::vector<loss_case> cases = {
        {"a killed host whose log is whole loses nothing", 20, [](const fs::path&) {}, std::nullopt, "", ""},
        {"a workspace emptied to 0 bytes", 0,
         [](const fs::path& db) {
             // Alone, a 0-byte file would pass for a new workspace. Here the marker from earlier
             // use is still beside it, and the loss has to be reported.
             fs::remove(db.string() + "-wal");
             fs::resize_file(db, 0);
         },
         sql::recovery_kind::emptied, "removed or emptied since Tandura last used it", ""},
        {"a workspace removed", 0,
         [](const fs::path& db) {
             fs::remove(db.string() + "-wal");
             fs::remove(db);
         },
         sql::recovery_kind::emptied, "removed or emptied since Tandura last used it", ""},
        {"a deleted log", 0, [](const fs::path& db) { fs::remove(db.string() + "-wal"); },
         sql::recovery_kind::log_lost, "the write-ahead log was lost", ""},
        {"a log garbled in its first frame", 0,
         [](const fs::path& db) { overwrite(db.string() + "-wal", 32 + 24 + 100, std::string(64, 'x')); },
         sql::recovery_kind::log_lost, "frame 1 of the write-ahead log is damaged",
         R"(tandura\.db-wal\.damaged-\d{8}T\d{6}Z)"},
        {"a log garbled over a frame's own header", 0,
         [](const fs::path& db) {
             // The third frame's salts: it no longer looks like part of the log, yet commits follow it.
             overwrite(db.string() + "-wal", 32 + (24 + 4096) * 2 + 4, std::string(16, 'x'));
         },
         sql::recovery_kind::log_lost, "frame 3 of the write-ahead log is damaged",
         R"(tandura\.db-wal\.damaged-\d{8}T\d{6}Z)"},
        {"a log with a garbled header", 0,
         [](const fs::path& db) { overwrite(db.string() + "-wal", 16, std::string(8, '\0')); },
         sql::recovery_kind::log_lost, "the write-ahead log's header is damaged",
         R"(tandura\.db-wal\.damaged-\d{8}T\d{6}Z)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        fs::remove_all(m_paths.config_dir);
        ASSERT_TRUE(start());
        stop_sql_facility();
        // Two copies a restore kept, the later one written last.
        std::ofstream(database().string() + ".before-restore-20250101T000000Z") << "older";
        std::ofstream(database().string() + ".before-restore-20250601T000000Z") << "newer";
        // Both copies are written within moments of each other. Moving one 48 hours back makes the
        // order of their write times clear and consistent with the dates in their names.
        fs::last_write_time(database().string() + ".before-restore-20250101T000000Z",
                            fs::file_time_type::clock::now() - std::chrono::hours(48));
        kill_after_saving(database(), 20);
        // Guards the premise that the saved rows are waiting in the log. Were it empty, deleting
        // or garbling it would prove nothing.
        ASSERT_GT(fs::file_size(database().string() + "-wal"), 0U);
        c.damage(database());
        const bool had_log = fs::exists(database().string() + "-wal");
        const std::string log = had_log ? contents(database().string() + "-wal") : "";

        auto started = start();
        ASSERT_TRUE(started) << started.failure().message;
        const auto recovery = workspace_recovery();
        {
            // The 20 rows were committed to the log alone. Cases that lose or damage it therefore
            // expect 0, and only the untouched one expects all 20.
            sql::connection db = open();
            EXPECT_EQ(column(db, "SELECT count(*) FROM candidates"),
                      std::vector<std::string>{std::to_string(c.rows_kept)});
        }
        // The undamaged case ends here. It still stops the facility, because the next case deletes
        // the directory.
        if (!c.kind) {
            EXPECT_FALSE(recovery.has_value()) << recovery->reason;
            stop_sql_facility();
            continue;
        }
        ASSERT_TRUE(recovery.has_value());
        EXPECT_EQ(recovery->kind, *c.kind);
        EXPECT_NE(recovery->reason.find(c.reason), std::string::npos) << recovery->reason;
        EXPECT_TRUE(std::regex_match(recovery->kept_file, std::regex(c.kept))) << recovery->kept_file;
        // When the log was damaged, it is the log that is set aside, under a name such as
        // tandura.db-wal.damaged-20250601T083000Z, and it must match the bytes read after the
        // damage.
        if (!recovery->kept_file.empty()) {
            EXPECT_EQ(contents(recovery->kept_path), log) << "the damaged log is kept as it was";
        }
        ASSERT_TRUE(recovery->latest_backup.has_value());
        // Both copies are still present, so offering the June one shows that the later of the two
        // was selected.
        EXPECT_EQ(*recovery->latest_backup, database().string() + ".before-restore-20250601T000000Z");
        stop_sql_facility();

        // Told once: the next start finds the workspace as this one left it.
        ASSERT_TRUE(start());
        EXPECT_FALSE(workspace_recovery().has_value());
        stop_sql_facility();
    }
}

TEST_F(workspace_start, triggers_the_migrations_do_not_make_are_removed_at_start_with_a_copy_kept) {
    ASSERT_TRUE(start());
    stop_sql_facility();
    {
        sql::connection db = open();
        // The ten rows go in before the `wipe` trigger exists. Inserted afterwards, each would
        // have deleted the ones before it and left a single candidate.
        ASSERT_TRUE(db.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) INSERT INTO "
            "candidates (id, name, parent_a, parent_b, created_at, updated_at) SELECT 'c' || i, 'C ' || i, "
            "'A', "
            "'B', 't', 't' FROM n"));
        // What a restored backup could carry before backups were checked for it: a wipe on every save, and
        // a workspace trigger of the same name that records nothing.
        ASSERT_TRUE(db.exec(
            "CREATE TRIGGER wipe AFTER INSERT ON candidates BEGIN DELETE FROM candidates WHERE id <> NEW.id; "
            "END; DROP TRIGGER candidate_created; CREATE TRIGGER candidate_created AFTER INSERT ON "
            "candidates "
            "BEGIN SELECT 1; END"));
    }
    auto started = start();
    ASSERT_TRUE(started) << started.failure().message;
    const auto recovery = workspace_recovery();
    ASSERT_TRUE(recovery.has_value());
    EXPECT_EQ(recovery->kind, sql::recovery_kind::repaired);
    EXPECT_TRUE(
        std::regex_match(recovery->kept_file, std::regex(R"(tandura\.db\.before-repair-\d{8}T\d{6}Z)")))
        << recovery->kept_file;
    // Both triggers are named in one list: `wipe`, which no migration creates, and
    // candidate_created, whose name is known but whose body is not the expected one.
    EXPECT_NE(recovery->reason.find("candidate_created, wipe"), std::string::npos) << recovery->reason;
    {
        // Finding `wipe` in the kept file shows that the copy was taken before the repair, so the
        // earlier state can still be examined.
        auto kept = sql::connection::open(recovery->kept_path.string(), SQLITE_OPEN_READONLY);
        ASSERT_TRUE(kept);
        EXPECT_EQ(column(kept.value(), "SELECT name FROM sqlite_schema WHERE name = 'wipe'"),
                  std::vector<std::string>{"wipe"});
    }

    sql::connection db = open();
    // With `wipe` still active, this insert would leave one row. Eleven means that the ten earlier
    // candidates survived both the repair and the new save.
    ASSERT_TRUE(
        db.exec("INSERT INTO candidates (id, name, parent_a, parent_b, created_at, updated_at) VALUES "
                "('c11', 'C 11', "
                "'A', 'B', 't', 't')"));
    EXPECT_EQ(column(db, "SELECT count(*) FROM candidates"), std::vector<std::string>{"11"});
    // The replacement body, SELECT 1, recorded nothing. An event for c11 therefore shows that
    // candidate_created was put back as the migrations define it, not merely dropped.
    EXPECT_EQ(column(db, "SELECT kind FROM candidate_events WHERE candidate_id = 'c11'"),
              std::vector<std::string>{"created"});
}

TEST_F(workspace_start, a_first_start_and_a_clean_stop_report_nothing) {
    ASSERT_TRUE(start());
    EXPECT_FALSE(workspace_recovery().has_value());
    stop_sql_facility();
    // Closed cleanly, the log is folded into the file: removing what is left of it loses nothing.
    fs::remove(database().string() + "-wal");
    // The same missing log that is reported after a killed host must pass unnoticed here, since
    // the workspace was closed in order.
    ASSERT_TRUE(start());
    EXPECT_FALSE(workspace_recovery().has_value());
}

TEST_F(workspace_start, what_a_killed_backup_or_restore_left_is_removed_and_a_kept_workspace_stays) {
    const fs::path chosen = m_root / "chosen";
    fs::create_directories(chosen);
    // What may be removed depends on whether the swap had happened, because the kept copy is
    // either a spare or the only copy of the replaced workspace.
    struct leftover_case {
        const char* behaviour;
        bool restore_renamed;  // the restore had put the backup in place before it was stopped
    };
    for (const leftover_case c : {leftover_case{"a restore stopped before the backup was in place", false},
                                  leftover_case{"a restore stopped once the backup was in place", true}}) {
        SCOPED_TRACE(c.behaviour);
        fs::remove_all(m_paths.config_dir);
        ASSERT_TRUE(start());
        stop_sql_facility();
        const fs::path kept = database().string() + ".before-restore-20250601T083000Z";
        // Leaves the note a restore makes about where it keeps the old workspace. Together with
        // the backup note below, it stands for operations that never got to finish.
        ASSERT_TRUE(sql::note_restore(database(), kept));
        std::ofstream(kept) << "a whole copy of the workspace";
        std::ofstream(m_paths.config_dir / ".tandura.db.before-restore-20250601T083000Z.partial") << "half";
        std::ofstream(m_paths.config_dir / ".tandura.db.restoring.partial") << "half";
        // A staged file still waiting means the backup never took the workspace's place. Its
        // absence marks the case in which the swap was done.
        if (!c.restore_renamed) std::ofstream(sql::restore_staging(database())) << "staged";
        // The note gives the backup's destination, which may be in any directory. Start-up removes
        // the partial file and its journal belonging to that name, and leaves the partial file of
        // another name alone.
        ASSERT_TRUE(sql::note_backup(database(), chosen / "backup.sqlite"));
        std::ofstream(chosen / ".backup.sqlite.partial") << "half";
        std::ofstream(chosen / ".backup.sqlite.partial-journal") << "half";
        std::ofstream(chosen / ".other.sqlite.partial") << "not this host's";

        ASSERT_TRUE(start());
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(m_paths.config_dir)) {
            // SQLite's own companions (-wal, -shm) come and go with the connections.
            const std::string name = entry.path().filename().string();
            // The prefix ends in a dash, so tandura.db-wal and tandura.db-shm are skipped, while a
            // before-restore copy, with a dot in that place, is still listed.
            if (!name.starts_with("tandura.db-")) left.push_back(name);
        }
        // Directory entries come in no defined order, so both lists are sorted before they are
        // compared.
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = {"tandura.db", "tandura.db.marker"};
        // After the swap, the kept file is the only place where the replaced workspace survives,
        // so it must stay. Before the swap, the workspace itself is still in place, and the copy
        // is removed along with the staged and partial files.
        if (c.restore_renamed) expected.emplace_back("tandura.db.before-restore-20250601T083000Z");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
        EXPECT_FALSE(fs::exists(chosen / ".backup.sqlite.partial"));
        EXPECT_FALSE(fs::exists(chosen / ".backup.sqlite.partial-journal"));
        EXPECT_TRUE(fs::exists(chosen / ".other.sqlite.partial"));
        stop_sql_facility();
    }
}

}  // namespace
}  // namespace tandura::facilities
