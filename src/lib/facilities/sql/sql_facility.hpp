// The workspace database: opened and migrated at start-up, then served to the page by `plugin:sql|*`
// commands.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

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
// {"code", "message"} with the codes of sql_failure.hpp.
void register_sql_commands(bridge::command_registry& registry, const facility_context& context);

// Runs the statements already sent, then closes the connections. Later commands are refused.
void stop_sql_facility();

}  // namespace tandura::facilities
