// Backup and restore through the page's commands, with files chosen through the dialogs' test seam: what a
// restore brings back, what it keeps aside, and every backup it refuses without changing anything.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/sqlite.hpp"
#include "lib/bridge/command_registry.hpp"
#include "lib/commands/workspace_backup.hpp"
#include "lib/facilities/dialog/dialog_commands.hpp"
#include "lib/facilities/dialog/scripted_chooser.hpp"
#include "lib/facilities/sql/migrations.hpp"
#include "lib/facilities/sql/sql_facility.hpp"
#include "support/command_call.hpp"

namespace tandura::facilities {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Swallows the messages meant for the page's channels. Starting the facility and registering its
// commands both need a sink, and no assertion here looks at channel messages.
struct null_sink : bridge::event_sink {
    void to_channel(bridge::channel_id /*channel*/, bridge::json /*message*/) override {}
};

using answer = tandura::testing::command_answer;

// Every test works in a temporary root of its own. It holds `config` for the live workspace,
// `chosen` for the files a user would pick, and `answers`, the file that scripts the dialogs. The
// tests act through registered commands, and open SQLite files directly only to build or inspect
// backups.
class workspace_backup : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tandura-backup-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so the pattern has to be a writable
        // string, and m_root can only be taken from it afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_paths.config_dir = m_root / "config";
        // Only `chosen` is made here. The configuration directory is left for start_sql_facility
        // to create.
        fs::create_directories(m_root / "chosen");
        ASSERT_TRUE(start_sql_facility({m_paths, m_sink}));
        register_sql_commands(m_registry, {m_paths, m_sink});
        // The dialog commands and the backup commands share m_files. That is how a token handed
        // out by a dialog can be turned back into a path by workspace_backup or workspace_restore.
        // With separate objects no token would be recognised.
        register_dialog_commands(m_registry, m_files, scripted_chooser(m_root / "answers"));
        // The callback supplies the current programme's id. A backup records it in workspace_info,
        // and a restore refuses a file that carries another id unless the caller accepts it.
        commands::register_workspace_backup(m_registry, m_files, [] { return std::string("sample"); });
    }
    void TearDown() override {
        // The facility has the workspace open under m_root, so it is stopped before the directory
        // is deleted.
        stop_sql_facility();
        fs::remove_all(m_root);
    }

    answer call(const std::string& name, const json& args = json::object()) {
        return tandura::testing::call_command(m_registry, name, args);
    }

    // The next dialog answers with `path`, as the user would choose it.
    void next_choice(const fs::path& path) {
        // Append mode queues answers one per line, so choices written earlier are not lost. The
        // temporary stream closes at the end of the statement, which puts the line on disk before
        // the dialog command reads it.
        std::ofstream(m_root / "answers", std::ios::app) << path.string() << "\n";
    }

    // Plays one whole dialog: queues the path, runs the open or save command, checks that this
    // very path came back, and returns the token standing for it. The dialog used decides what the
    // token is good for, reading or writing.
    std::string token(const char* dialog, const fs::path& path) {
        next_choice(path);
        const answer chosen =
            call(dialog, {{"filters", json::array({{{"name", "Backup"}, {"extensions", {"sqlite"}}}})}});
        EXPECT_TRUE(chosen.ok) << chosen.value;
        // A dialog may answer with an array of files or with a single file object. Both shapes are
        // accepted, and from an array the first file is taken.
        const json& file = chosen.value.is_array() ? chosen.value.at(0) : chosen.value;
        EXPECT_EQ(file.at("path"), path.string());
        return file.at("token").get<std::string>();
    }

    // The id doubles as the name, since $1 appears twice in the query while one value is bound.
    // The function returns void because ASSERT_TRUE can only be used in such functions.
    void add_candidate(const std::string& id) {
        const answer done =
            call("plugin:sql|execute", {{"db", "sqlite:tandura.db"},
                                        {"query",
                                         "INSERT INTO candidates (id, name, parent_a, parent_b, created_at, "
                                         "updated_at) VALUES ($1, $1, 'A', "
                                         "'B', 't', 't')"},
                                        {"values", {id}}});
        ASSERT_TRUE(done.ok) << done.value;
    }

    // Sorting by id makes the result independent of insertion order. For example, `after` is
    // listed before `kept-1` although it was added last.
    std::vector<std::string> candidate_ids() {
        const answer rows = call("plugin:sql|select", {{"db", "sqlite:tandura.db"},
                                                       {"query", "SELECT id FROM candidates ORDER BY id"},
                                                       {"values", json::array()}});
        std::vector<std::string> ids;
        for (const auto& row : rows.value) ids.push_back(row.at("id"));
        return ids;
    }

    // Lists what a restore has set aside in the configuration directory. A name such as
    // tandura.db-wal is skipped by its prefix, whereas tandura.db.before-restore-... has a dot
    // after `db` and is therefore counted.
    std::vector<std::string> kept_copies() const {
        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(m_paths.config_dir)) {
            const std::string name = entry.path().filename().string();
            // The workspace, its log, and the marker the host keeps of it.
            if (name != "tandura.db" && name != "tandura.db.marker" && name.rfind("tandura.db-", 0) != 0) {
                kept.push_back(name);
            }
        }
        return kept;
    }

    // Each call goes through the open dialog again and so uses a fresh token. Leaving out `accept`
    // sends acceptOtherProgramme as false, the setting under which a backup of another programme
    // is refused.
    answer restore(const fs::path& file, bool accept = false) {
        return call("workspace_restore",
                    {{"token", token("dialog_open", file)}, {"acceptOtherProgramme", accept}});
    }

    // Goes through the save dialog, so the token allows writing. The returned path names the
    // finished backup, provided the expectation above it held.
    fs::path backup_to(const std::string& name) {
        fs::path file = m_root / "chosen" / name;
        const answer done = call("workspace_backup", {{"token", token("dialog_save", file)}});
        EXPECT_TRUE(done.ok) << done.value;
        return file;
    }

    fs::path m_root;
    host_paths m_paths;
    null_sink m_sink;
    chosen_files m_files;
    // Declared last and therefore destroyed first, while the sink and the chosen files its
    // commands were registered with still exist.
    bridge::command_registry m_registry;
};

TEST_F(workspace_backup, a_restore_brings_back_the_backed_up_candidates_and_keeps_the_replaced_workspace) {
    add_candidate("kept-1");
    add_candidate("kept-2");
    const fs::path backup = backup_to("tandura-workspace-2025-06-01.sqlite");
    // A backup stands alone: no write-ahead log beside it, and it records where it came from.
    EXPECT_FALSE(fs::exists(backup.string() + "-wal"));
    {
        // Opened read-only so that looking cannot alter the file restored further down. The
        // enclosing block closes the connection before that restore begins.
        auto copy = sql::connection::open(backup.string(), SQLITE_OPEN_READONLY);
        ASSERT_TRUE(copy);
        auto stmt = copy.value().prepare("SELECT value FROM workspace_info WHERE key = 'programme_id'");
        // step() gives true when there is a row, so a backup without a programme_id stops here and
        // column_text is not read.
        ASSERT_TRUE(stmt && stmt.value().step().value());
        EXPECT_EQ(stmt.value().column_text(0), "sample");
    }

    ASSERT_TRUE(
        call("plugin:sql|execute",
             {{"db", "sqlite:tandura.db"}, {"query", "DELETE FROM candidates"}, {"values", json::array()}})
            .ok);
    // The live workspace now holds only `later` and the backup only `kept-1` and `kept-2`. With no
    // id in common, the checks below can tell which of the two they are reading.
    add_candidate("later");
    const answer restored = restore(backup);
    ASSERT_TRUE(restored.ok) << restored.value;
    EXPECT_EQ(restored.value.at("path"), backup.string());
    EXPECT_EQ(restored.value.at("programme"), "sample");
    EXPECT_EQ(candidate_ids(), (std::vector<std::string>{"kept-1", "kept-2"}));

    // The workspace as it was before the restore is kept beside it, whole.
    const fs::path kept = restored.value.at("keptPath").get<std::string>();
    EXPECT_EQ(kept.parent_path(), m_paths.config_dir);
    // rfind with position 0 can match only at the start, so a result of 0 means the name begins
    // with this prefix. What follows the prefix changes from run to run.
    EXPECT_EQ(kept.filename().string().rfind("tandura.db.before-restore-", 0), 0U);
    auto before = sql::connection::open(kept.string(), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(before);
    // group_concat returns one row even for an empty table, so the step succeeds either way. The
    // text `later` then shows that the kept copy has exactly that one candidate.
    auto ids = before.value().prepare("SELECT group_concat(id) FROM candidates");
    ASSERT_TRUE(ids && ids.value().step().value());
    EXPECT_EQ(ids.value().column_text(0), "later");

    // The token was spent; the workspace keeps working for writes and reads.
    EXPECT_EQ(call("workspace_restore", {{"token", "no-such-token"}}).value.at("code"), "token");
    add_candidate("after");
    EXPECT_EQ(candidate_ids(), (std::vector<std::string>{"after", "kept-1", "kept-2"}));
}

TEST_F(workspace_backup, commands_sent_during_a_restore_wait_and_then_run_on_the_restored_workspace) {
    add_candidate("in-backup");
    const fs::path backup = backup_to("b.sqlite");
    add_candidate("replaced");
    // The token is fetched before any thread starts, which keeps the answers file and the dialog
    // out of the concurrent part.
    const std::string open_token = token("dialog_open", backup);

    // std::launch::async forces a thread of its own. Under the default policy the call could be
    // deferred until get(), and nothing would overlap.
    auto restored = std::async(std::launch::async, [&] {
        return call("workspace_restore", {{"token", open_token}});
    });
    // Whenever this lands (before, during or after the swap), it runs on one workspace and is answered.
    std::vector<std::future<answer>> reads;
    reads.reserve(20);
    for (int i = 0; i < 20; ++i) {
        // Capturing by reference is sound here because a future from std::async waits for its
        // thread when destroyed. Even if an ASSERT returns early, no read outlives the fixture or
        // the locals.
        reads.push_back(std::async(std::launch::async, [&] {
            return call("plugin:sql|select", {{"db", "sqlite:tandura.db"},
                                              {"query", "SELECT count(*) AS n FROM candidates"},
                                              {"values", json::array()}});
        }));
    }
    ASSERT_TRUE(restored.get().ok);
    for (auto& read : reads) {
        const answer counted = read.get();
        ASSERT_TRUE(counted.ok) << counted.value;
        const int n = counted.value.at(0).at("n");
        // Two rows mean the read ran before the swap, on `in-backup` and `replaced`; one row means
        // it ran after, on `in-backup` alone. Any other count would mean it saw neither workspace
        // whole.
        EXPECT_TRUE(n == 1 || n == 2) << n;
    }
    EXPECT_EQ(candidate_ids(), std::vector<std::string>{"in-backup"});
}

TEST_F(workspace_backup, an_older_backup_is_migrated_as_it_is_restored) {
    const fs::path older = m_root / "chosen" / "older.sqlite";
    {
        auto db = sql::connection::open(older.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db.value().exec(
            "CREATE TABLE _sqlx_migrations (version BIGINT PRIMARY KEY, description TEXT NOT NULL, "
            "installed_on "
            "TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, success BOOLEAN NOT NULL, checksum BLOB NOT NULL, "
            "execution_time BIGINT NOT NULL)"));
        // Three of the four migrations are applied and recorded, which leaves the restore one to
        // add.
        for (const auto& m : sql::workspace_migrations().first(3)) {
            ASSERT_TRUE(db.value().exec(std::string(m.statement).c_str()));
            auto record = db.value().prepare(
                "INSERT INTO _sqlx_migrations (version, description, success, checksum, execution_time) "
                "VALUES "
                "(?1, ?2, TRUE, ?3, 1)");
            // The recorded digest has to be that of the very text applied. A migration recorded
            // with another checksum is refused as having a different text, as the altered backup
            // further down shows.
            const std::string checksum = sql::sha384(m.statement);
            ASSERT_TRUE(record.value().bind_int64(1, m.version));
            ASSERT_TRUE(record.value().bind_text(2, m.description));
            ASSERT_TRUE(record.value().bind_blob(3, checksum.data(), static_cast<int>(checksum.size())));
            ASSERT_TRUE(record.value().run());
        }
        ASSERT_TRUE(
            db.value().exec("INSERT INTO candidates (id, name, parent_a, parent_b, created_at, updated_at) "
                            "VALUES ('old', 'Old', 'A', 'B', 't', 't')"));
    }
    // Nothing has written a programme_id into this file, yet the restore takes it without
    // acceptOtherProgramme being set.
    const answer restored = restore(older);
    ASSERT_TRUE(restored.ok) << restored.value;
    EXPECT_EQ(restored.value.at("programme"), "");
    EXPECT_EQ(candidate_ids(), std::vector<std::string>{"old"});
    // The candidate was saved before its history was being kept. Its single `created` event is
    // therefore supplied by the migration and not by the insert above.
    const answer history = call("plugin:sql|select", {{"db", "sqlite:tandura.db"},
                                                      {"query", "SELECT kind FROM candidate_events"},
                                                      {"values", json::array()}});
    EXPECT_EQ(history.value, json::parse(R"([{"kind":"created"}])"));
}

// Each file is refused with its reason, before the workspace is touched: nothing kept aside, nothing lost.
TEST_F(workspace_backup, a_file_that_is_no_usable_backup_is_refused_with_its_reason_and_nothing_changes) {
    add_candidate("current");
    const fs::path good = backup_to("good.sqlite");
    // Copies the good backup and applies one SQL change to the copy. Since each variant differs
    // from a restorable file in a single respect, its refusal can be traced to that change.
    const auto variant = [&](const std::string& name, const char* change) {
        fs::path file = m_root / "chosen" / name;
        fs::copy_file(good, file);
        auto db = sql::connection::open(file.string(), SQLITE_OPEN_READWRITE);
        EXPECT_TRUE(db && db.value().exec(change)) << name;
        return file;
    };
    const fs::path text = m_root / "chosen" / "notes.txt";
    std::ofstream(text) << "not a database at all, just some words that fill more than a header would\n";
    const fs::path torn = m_root / "chosen" / "torn.sqlite";
    fs::copy_file(good, torn);
    {
        // Zeros over the pages after the first: the header reads, the tables do not.
        std::fstream bytes(torn, std::ios::in | std::ios::out | std::ios::binary);
        // With 4096-byte pages, 8192 zeros written from offset 4096 cover pages 2 and 3. The file
        // keeps its length.
        bytes.seekp(4096);
        const std::string zeros(8192, '\0');
        bytes.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    const fs::path empty = m_root / "chosen" / "empty.sqlite";
    // Creating a table is what makes SQLite write the file. The result is a sound database that
    // simply isn't a workspace.
    ASSERT_TRUE(sql::connection::open(empty.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                    .value()
                    .exec("CREATE TABLE lines (id TEXT)"));

    // `what` labels the trace, `code` must equal the answer's error code, and `reason` is looked
    // for anywhere in its message.
    struct refusal {
        const char* what;
        fs::path file;
        const char* code;
        const char* reason;
    };
    // All variants are built while this list is initialised, before the first restore is tried.
    // The other-programme backup has to stay last, because the end of the test takes it again
    // through cases.back().
    const std::vector<refusal> cases = {
        {"a text file", text, "invalid", "cannot be read as a database"},
        {"pages overwritten with zeros", torn, "invalid", ""},
        {"another SQLite database", empty, "invalid", "holds no Tandura workspace"},
        {"no record of its migrations", variant("bare.sqlite", "DROP TABLE _sqlx_migrations"), "invalid",
         "no record of its migrations"},
        {"a migration this version does not know",
         variant(
             "newer.sqlite",
             "INSERT INTO _sqlx_migrations (version, description, success, checksum, execution_time) VALUES "
             "(99, 'future', TRUE, x'00', 1)"),
         "invalid", "migration 99 was applied to the workspace database but is unknown"},
        {"an altered migration",
         variant("altered.sqlite", "UPDATE _sqlx_migrations SET checksum = x'00' WHERE version = 2"),
         "invalid", "migration 2 was applied to the workspace database with a different text"},
        {"a missing table", variant("missing.sqlite", "DROP TABLE notes"), "invalid",
         "table notes is missing"},
        {"a trigger of its own",
         variant("wipe.sqlite",
                 "CREATE TRIGGER wipe AFTER INSERT ON candidates BEGIN DELETE FROM candidates WHERE id <> "
                 "NEW.id; END"),
         "invalid", "trigger wipe that no Tandura workspace has"},
        {"a workspace trigger with another body",
         variant(
             "changed.sqlite",
             "DROP TRIGGER candidate_created; CREATE TRIGGER candidate_created AFTER INSERT ON candidates "
             "BEGIN DELETE FROM candidates WHERE id <> NEW.id; END"),
         "invalid", "trigger candidate_created differs"},
        {"a view of its own", variant("view.sqlite", "CREATE VIEW everything AS SELECT * FROM candidates"),
         "invalid", "view everything that no Tandura workspace has"},
        {"a table of its own", variant("table.sqlite", "CREATE TABLE extra (id TEXT)"), "invalid",
         "table extra that no Tandura workspace has"},
        {"an index lost", variant("index.sqlite", "DROP INDEX notes_by_pair"), "invalid",
         "lacks part of a Tandura workspace's schema"},
        {"another programme's backup",
         variant("other.sqlite", "UPDATE workspace_info SET value = 'rice-2024' WHERE key = 'programme_id'"),
         "other_programme", "the programme \"rice-2024\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const answer refused = restore(c.file);
        // Fatal on purpose: an accepted file would have replaced the workspace, and the remaining
        // cases would be judged against the wrong candidates.
        ASSERT_FALSE(refused.ok);
        EXPECT_EQ(refused.value.at("code"), c.code) << refused.value;
        EXPECT_NE(refused.value.at("message").get<std::string>().find(c.reason), std::string::npos)
            << refused.value;
        // Checked after every refusal, so a file that did change something is named by the trace
        // of its own case.
        EXPECT_EQ(candidate_ids(), std::vector<std::string>{"current"});
        EXPECT_EQ(kept_copies(), std::vector<std::string>{});
    }

    // Asked and confirmed, another programme's backup is restored.
    const answer accepted = restore(cases.back().file, true);
    ASSERT_TRUE(accepted.ok) << accepted.value;
    // The answer names the programme recorded in the backup, not `sample`, the one currently
    // running.
    EXPECT_EQ(accepted.value.at("programme"), "rice-2024");
}

TEST_F(workspace_backup, tokens_are_bound_to_their_use_and_dialogs_can_be_cancelled) {
    // A blank line plays a cancelled dialog. The command then answers with null, and no token is
    // issued.
    std::ofstream(m_root / "answers") << "\n";
    EXPECT_EQ(call("dialog_save", {{"suggestedName", "x.sqlite"}}).value, nullptr);
    const fs::path chosen = m_root / "chosen" / "x.sqlite";
    // A file chosen to be read cannot be written, and the reverse.
    EXPECT_EQ(call("workspace_backup", {{"token", token("dialog_open", chosen)}}).value.at("code"), "token");
    EXPECT_EQ(call("workspace_restore", {{"token", token("dialog_save", chosen)}}).value.at("code"), "token");
    // Neither choosing a file in the save dialog nor the refused backup may create it.
    EXPECT_FALSE(fs::exists(chosen));
}

}  // namespace
}  // namespace tandura::facilities
