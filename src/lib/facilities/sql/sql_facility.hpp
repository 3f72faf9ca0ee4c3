// The workspace database: opened and migrated at start-up, then served to the page by `plugin:sql|*`
// commands.
#pragma once

#include <filesystem>
#include <optional>

#include "common/result.hpp"
#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/facility_context.hpp"
#include "lib/facilities/sql/workspace_file.hpp"

namespace tandura::facilities {

// The only database the page may name.
inline constexpr const char* workspace_database_url = "sqlite:tandura.db";
inline constexpr const char* workspace_database_file = "tandura.db";

// Creates the configuration directory and `tandura.db` when missing, checks and migrates it (moving a
// damaged file aside for a new one), and opens the writer and reader connections. A failure is fatal for
// start-up; its message says what went wrong.
status start_sql_facility(const facility_context& context);

// The damaged workspace this start kept aside, if any.
std::optional<sql::workspace_recovery> workspace_recovery();

// `plugin:sql|load`, `execute`, `select`, `close`. Statements run on worker threads, never the caller's:
// `execute` on the one writer in arrival order, `select` on read-only connections. Failures answer
// {"code", "message"} with the codes of sql_failure.hpp.
void register_sql_commands(bridge::command_registry& registry, const facility_context& context);

// Runs the statements already sent, then closes the connections. Later commands are refused.
void stop_sql_facility();

}  // namespace tandura::facilities
