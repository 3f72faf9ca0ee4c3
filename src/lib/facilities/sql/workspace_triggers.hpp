// Triggers a workspace carries that the migrations do not make (brought in by a backup restored before
// backups were checked for them) run on every later save: found at start-up, they are removed.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "common/result.hpp"
#include "common/sqlite.hpp"
#include "lib/facilities/sql/workspace_file.hpp"

namespace tandura::sql {

// On the migrated workspace `db` (the file `file`): when it has a trigger the migrations do not make, or one
// of theirs with another text, keeps a copy of the workspace as `<name>.before-repair-<UTC time>`, then, in
// one transaction, drops those triggers and puts the migrations' own back. Answers the repair as a recovery,
// or nothing when every trigger was the migrations' own.
result<std::optional<workspace_recovery>> remove_foreign_triggers(connection& db,
                                                                  const std::filesystem::path& file,
                                                                  std::chrono::system_clock::time_point now);

}  // namespace tandura::sql
