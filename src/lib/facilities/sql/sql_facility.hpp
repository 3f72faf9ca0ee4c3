// The workspace database: opened and migrated at start-up, then served to the page by `plugin:sql|*`
// commands; backed up and restored whole by the host.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/facility_context.hpp"
#include "lib/facilities/sql/workspace_file.hpp"

namespace tandura::facilities {

// The only database the page may name.
inline constexpr const char* workspace_database_url = "sqlite:tandura.db";
inline constexpr const char* workspace_database_file = "tandura.db";

// Creates the configuration directory and the workspace file when missing (`tandura.db` there, unless
// `file` names another), checks and migrates it (moving a damaged file aside for a new one), and opens the
// writer and reader connections. A failure is fatal for start-up; its message says what went wrong.
status start_sql_facility(const facility_context& context, const std::filesystem::path& file = {});

// One workspace file with its connections, checked and migrated.
struct workspace;

// Opens, checks and migrates `file` as start-up does, on the calling thread; nothing changes for the page.
result<std::shared_ptr<workspace>> open_workspace_file(const std::filesystem::path& file);

// From now on `sqlite:tandura.db` is this file. Statements already sent to the previous one still run there.
void use_workspace(std::shared_ptr<workspace> open);

// The file `sqlite:tandura.db` stands for now.
std::filesystem::path workspace_file();

// The damaged workspace this start kept aside, if any.
std::optional<sql::workspace_recovery> workspace_recovery();

// `plugin:sql|load`, `execute`, `select`, `close`. Statements run on worker threads, never the caller's:
// `execute` on the one writer in arrival order, `select` on read-only connections. Failures answer
// {"code", "message"} with the codes of sql_failure.hpp; each statement runs within sql::statement_limits.
// While a restore replaces the workspace, commands wait and then run on the restored one.
void register_sql_commands(bridge::command_registry& registry, const facility_context& context);

// Writes a consistent copy of the workspace in use to `target` with SQLite's online backup, after every
// change already sent, and records in it `programme`, the one it belongs to. `done` runs on a worker thread.
void backup_workspace(std::filesystem::path target, std::string programme, std::function<void(status)> done);

struct restore_request {
    std::string active_programme;  // the programme whose workspace is in use
    bool accept_other_programme = false;
    std::chrono::system_clock::time_point now;
};

struct restore_outcome {
    std::filesystem::path kept;  // the workspace as it was before, beside the new one
    std::string programme;       // as the backup records it (empty: not recorded)
};

// Checks `source` (see sql::stage_backup; failures coded sql::restore_invalid or
// sql::restore_other_programme leave the workspace untouched). Then, once the commands already sent have
// run and with later ones held back: keeps a copy of the workspace in use as `<file>.before-restore-<time>`
// beside it, puts the checked copy in its place with one rename, reopens, and lets the held commands run on
// it. `done` runs on a worker thread.
void restore_workspace(std::filesystem::path source, restore_request request,
                       std::function<void(result<restore_outcome>)> done);

struct upkeep_request {
    std::filesystem::path backups;  // the open programme's folder of automatic backups
    std::string programme;          // recorded in the copy, as a backup by the user records it
    std::chrono::system_clock::time_point now;
};

// After start-up, on the maintenance worker: a file too large for the full integrity check at opening gets
// it now, and damage it finds becomes the workspace's recovery, told to `found` (worker thread). Then, only
// when neither start-up nor that check found anything wrong, a copy of the workspace is kept in
// `request.backups` as the day's automatic backup (see sql/automatic_backups.hpp): a damaged workspace never
// takes the place of a good copy. `done` (worker thread) gets the copy written, or nothing.
void keep_workspace_sound(upkeep_request request, std::function<void(const sql::workspace_recovery&)> found,
                          std::function<void(result<std::optional<std::filesystem::path>>)> done);

// Runs the statements already sent, then closes the connections; one still running 200 ms from now is
// stopped (code `stopped`), so shut-down never waits on a runaway statement. Later commands are refused.
void stop_sql_facility();

}  // namespace tandura::facilities
