// Automatic backups: one copy a day, the newest kept, a half-written copy never taken for a whole one, a
// damaged start never rotating out the good copy, and the restore by id that refuses anything but an id.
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
#include "lib/commands/automatic_backup.hpp"
#include "lib/facilities/sql/automatic_backups.hpp"
#include "lib/facilities/sql/sql_facility.hpp"
#include "support/command_call.hpp"

namespace tandura::facilities {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct null_sink : bridge::event_sink {
    void to_channel(bridge::channel_id /*channel*/, bridge::json /*message*/) override {}
};

using answer = tandura::testing::command_answer;

// 2027-01-03T09:00:00Z plus whole days and hours.
std::chrono::system_clock::time_point at(int day, int hour = 0) {
    // Fixed times in place of the clock let a test choose which copies share a day: at(0, 5) is
    // 14:00 UTC on 3 January, the same day as at(0), while at(1) is 2027-01-04T09:00:00Z.
    return std::chrono::system_clock::time_point(std::chrono::seconds(1798966800)) +
           std::chrono::hours(24 * day) + std::chrono::hours(hour);
}

// Each test gets its own folder, workspace database and command registry. Rows go in through the
// registered SQL commands, keep() runs the upkeep for a chosen time, and the checks then read the
// backup folder or call the restore command. SetUp starts the facility before the commands are
// registered, and TearDown stops it before the folder is removed.
class automatic_backup : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the real name over the six X characters, so it needs a writable string,
        // and m_root may only be taken from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "tandura-autobackup-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_paths.config_dir = m_root / "config";
        m_backups = commands::automatic_backup_folder(m_paths.config_dir, "sample");
        ASSERT_TRUE(start_sql_facility({m_paths, m_sink}));
        register_sql_commands(m_registry, {m_paths, m_sink});
        commands::register_automatic_backup_commands(
            m_registry, [this] { return m_backups; }, [] { return std::string("sample"); });
    }
    void TearDown() override {
        stop_sql_facility();
        fs::remove_all(m_root);
    }

    answer call(const std::string& name, const json& args) {
        return tandura::testing::call_command(m_registry, name, args);
    }

    // The one value is bound to $1 and used twice, so the id is also the candidate's name and must
    // be new as both. A failed ASSERT here returns from this helper only; the calling test goes
    // on.
    void add_candidate(const std::string& id) {
        const answer done =
            call("plugin:sql|execute",
                 {{"db", "sqlite:tandura.db"},
                  {"query",
                   "INSERT INTO candidates (id, name, parent_a, parent_b, created_at, updated_at) "
                   "VALUES ($1, $1, 'A', 'B', 't', 't')"},
                  {"values", {id}}});
        ASSERT_TRUE(done.ok) << done.value;
    }

    std::int64_t candidate_count() {
        const answer rows = call("plugin:sql|select", {{"db", "sqlite:tandura.db"},
                                                       {"query", "SELECT count(*) AS n FROM candidates"},
                                                       {"values", json::array()}});
        // A failed select answers with an object instead of rows, and at(0) then throws, so an
        // error cannot pass as a count of zero.
        return rows.value.at(0).at("n").get<std::int64_t>();
    }

    // The upkeep after a start at `now`: the copy it kept, if any.
    std::optional<fs::path> keep(std::chrono::system_clock::time_point now) {
        // The result comes through a callback, and get() blocks until it has been called, which
        // also keeps `done` alive for as long as the callback refers to it.
        std::promise<result<std::optional<fs::path>>> done;
        keep_workspace_sound(
            {m_backups, "sample", now}, [](const sql::workspace_recovery&) {},
            [&done](result<std::optional<fs::path>> kept) { done.set_value(std::move(kept)); });
        auto kept = done.get_future().get();
        // Both a failed upkeep and one that kept no copy come back as nullopt. The EXPECT marks
        // the first as a test failure, so EXPECT_FALSE(keep(...)) stands for an upkeep that
        // succeeded without a copy.
        EXPECT_TRUE(kept) << kept.failure().message;
        return kept ? kept.value() : std::nullopt;
    }

    std::vector<std::string> backup_ids() const {
        std::vector<std::string> ids;
        for (const auto& backup : sql::list_automatic_backups(m_backups)) ids.push_back(backup.id);
        return ids;
    }

    void restart() {
        stop_sql_facility();
        ASSERT_TRUE(start_sql_facility({m_paths, m_sink}));
    }

    fs::path m_root;
    fs::path m_backups;
    host_paths m_paths;
    null_sink m_sink;
    bridge::command_registry m_registry;
};

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    // One letter is no SQLite database, so the listing and pruning under test have to go by file
    // names alone.
    std::ofstream(file) << "x";
}

TEST(automatic_backups, the_newest_copy_of_each_day_is_kept_for_seven_days_and_half_copies_never_count) {
    std::string pattern = (fs::temp_directory_path() / "tandura-rotation-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    // Nine days, two copies on the last one, a half-written copy newer than all, and files of others.
    for (int day = 1; day <= 9; ++day)
        touch(sql::automatic_backup_file(
            folder, "202701" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T080000Z"));
    // Ten copies now cover nine days. Seven days remain, the 9th down to the 3rd, so the 1st and
    // 2nd go, and on the 9th the copy from 21:00 outlives the one from 08:00.
    touch(sql::automatic_backup_file(folder, "20270109T210000Z"));
    touch(folder / ".tandura-20270110T080000Z.db.partial");
    touch(folder / ".tandura-20270110T080000Z.db.partial-journal");
    touch(folder / "notes.txt");
    touch(folder / "tandura-latest.db");

    ASSERT_EQ(sql::list_automatic_backups(folder).front().id, "20270109T210000Z")
        << "a half-written copy is never offered as the newest";
    sql::prune_automatic_backups(folder);

    std::vector<std::string> kept;
    for (const auto& backup : sql::list_automatic_backups(folder)) kept.push_back(backup.id);
    EXPECT_EQ(kept, (std::vector<std::string>{"20270109T210000Z", "20270108T080000Z", "20270107T080000Z",
                                              "20270106T080000Z", "20270105T080000Z", "20270104T080000Z",
                                              "20270103T080000Z"}));
    EXPECT_FALSE(fs::exists(folder / ".tandura-20270110T080000Z.db.partial"));
    EXPECT_FALSE(fs::exists(folder / ".tandura-20270110T080000Z.db.partial-journal"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt")) << "only the host's own copies are removed";
    EXPECT_TRUE(fs::exists(folder / "tandura-latest.db"));
    fs::remove_all(folder);
}

TEST_F(automatic_backup, a_sound_start_keeps_one_copy_a_day_with_the_workspace_as_it_was) {
    add_candidate("c-1");
    const auto first = keep(at(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(sql::count_backup_candidates(*first).value(), 1);
    // SQLite can hold committed rows in the -wal file beside a database; a copy that still needed
    // one would lose them when restored by itself.
    EXPECT_FALSE(fs::exists(first->string() + "-wal")) << "a copy stands alone";

    // A later start the same day replaces the day's copy with the newer state; the next day adds one.
    add_candidate("c-2");
    ASSERT_TRUE(keep(at(0, 5)));
    EXPECT_EQ(backup_ids(), std::vector<std::string>{sql::file_timestamp(at(0, 5))});
    add_candidate("c-3");
    ASSERT_TRUE(keep(at(1)));
    EXPECT_EQ(backup_ids(),
              (std::vector<std::string>{sql::file_timestamp(at(1)), sql::file_timestamp(at(0, 5))}));
    const json latest = commands::latest_automatic_backup(m_backups);
    EXPECT_EQ(latest.at("id"), sql::file_timestamp(at(1)));
    EXPECT_EQ(latest.at("candidates"), 3);
    EXPECT_EQ(latest.at("takenAt"), "2027-01-04T09:00:00Z");
}

TEST_F(automatic_backup, a_damaged_start_keeps_no_copy_and_rotates_out_none) {
    add_candidate("c-1");
    // at(0) to at(6) fill all seven days the rotation keeps, so one more copy, such as one at
    // at(8) below, would push out the oldest.
    for (int day = 0; day < 7; ++day) ASSERT_TRUE(keep(at(day)));
    const auto before = backup_ids();
    ASSERT_EQ(before.size(), 7U);

    // Emptied outside the host while it was stopped.
    stop_sql_facility();
    // Committed rows could still sit in the -wal file, so it goes as well; fs::remove() just
    // returns false if the file is already gone.
    fs::remove(m_paths.config_dir / "tandura.db-wal");
    fs::resize_file(m_paths.config_dir / "tandura.db", 0);
    ASSERT_TRUE(start_sql_facility({m_paths, m_sink}));
    ASSERT_TRUE(workspace_recovery().has_value());
    // A file of zero bytes opens as an empty database. The query works, so the start has made the
    // tables again, and the recovery asserted above is what tells this from a new workspace.
    EXPECT_EQ(candidate_count(), 0);

    EXPECT_FALSE(keep(at(8)));
    EXPECT_EQ(backup_ids(), before);
    EXPECT_EQ(sql::count_backup_candidates(sql::list_automatic_backups(m_backups).front().file).value(), 1);
}

TEST_F(automatic_backup,
       a_file_too_large_for_the_full_check_at_opening_gets_it_after_start_and_keeps_no_copy) {
    add_candidate("c-1");
    ASSERT_TRUE(keep(at(0)));
    stop_sql_facility();
    const fs::path file = m_paths.config_dir / "tandura.db";
    {
        // Every page stays readable; only the full check reads each index against its rows.
        auto opened = sql::connection::open(file.string(), SQLITE_OPEN_READWRITE);
        // Only the index's definition text changes; the entries already stored keep their former
        // layout and no longer agree with it. The enclosing block closes this connection before
        // the file is resized and the facility started again.
        ASSERT_TRUE(opened.value().exec(
            "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = 'CREATE INDEX "
            "candidate_events_by_candidate ON candidate_events (at, candidate_id)' WHERE name = "
            "'candidate_events_by_candidate'"));
    }
    // Past the size the full check is run at opening, without writing the bytes: SQLite reads the page
    // count from the header and leaves the rest alone.
    fs::resize_file(file, std::uintmax_t{600} * 1024 * 1024);
    ASSERT_TRUE(start_sql_facility({m_paths, m_sink}));
    ASSERT_FALSE(workspace_recovery().has_value()) << "the quick check at opening misses index damage";

    // Read without a lock once the future is ready, so the damage has to be reported before the
    // final answer is given.
    std::vector<sql::workspace_recovery> found;
    std::promise<result<std::optional<fs::path>>> done;
    keep_workspace_sound(
        {m_backups, "sample", at(1)},
        [&found](const sql::workspace_recovery& late) { found.push_back(late); },
        [&done](result<std::optional<fs::path>> kept) { done.set_value(std::move(kept)); });
    auto kept = done.get_future().get();
    ASSERT_TRUE(kept) << kept.failure().message;
    EXPECT_FALSE(kept.value()) << "a damaged workspace is never copied";
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found.front().kind, sql::recovery_kind::unsound);
    EXPECT_NE(found.front().reason.find("the integrity check failed"), std::string::npos)
        << found.front().reason;
    ASSERT_TRUE(workspace_recovery().has_value());
    EXPECT_EQ(workspace_recovery()->kind, sql::recovery_kind::unsound);
    EXPECT_EQ(backup_ids(), std::vector<std::string>{sql::file_timestamp(at(0))});
}

TEST_F(automatic_backup, a_backup_named_by_its_id_is_restored_and_anything_else_is_refused) {
    add_candidate("c-1");
    add_candidate("c-2");
    const auto kept = keep(at(0));
    ASSERT_TRUE(kept);
    restart();
    // The backup holds two candidates and the workspace now three, so the counts below tell a
    // restored workspace from an untouched one.
    add_candidate("c-3");

    const std::string id = sql::file_timestamp(at(0));
    // A missing id or one that is no string gives "argument"; a string that is not the bare id of
    // a backup gives "unknown", even when it names the real backup file or leads to it.
    const struct {
        const char* what;
        json args;
        const char* code;
    } refused[] = {
        {"no id", json::object(), "argument"},
        {"an id that is not a string", {{"id", 20270103}}, "argument"},
        {"an unknown id", {{"id", "20270101T000000Z"}}, "unknown"},
        {"the file's name", {{"id", kept->filename().string()}}, "unknown"},
        {"its path", {{"id", kept->string()}}, "unknown"},
        {"a path that climbs out", {{"id", "../../tandura.db"}}, "unknown"},
        {"the id with a path before it", {{"id", "../sample/" + id}}, "unknown"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const answer done = call("workspace_restore_backup", c.args);
        EXPECT_FALSE(done.ok);
        EXPECT_EQ(done.value.value("code", ""), c.code) << done.value;
    }
    EXPECT_EQ(candidate_count(), 3) << "a refusal changes nothing";

    const answer done = call("workspace_restore_backup", {{"id", id}});
    ASSERT_TRUE(done.ok) << done.value;
    EXPECT_EQ(done.value.at("id"), id);
    EXPECT_TRUE(fs::exists(done.value.at("keptPath").get<std::string>()));
    // c-3 came after the copy and is gone, and the count is read without a restart, so the restore
    // itself has to put the running facility onto the restored database.
    EXPECT_EQ(candidate_count(), 2);
    EXPECT_TRUE(fs::exists(*kept)) << "the backup stays for another restore";
}

}  // namespace
}  // namespace tandura::facilities
