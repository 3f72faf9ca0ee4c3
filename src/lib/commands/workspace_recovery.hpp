// Telling the page what start-up found lost or damaged in the workspace: a command it can ask at any load,
// and an event held for its listeners.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/event/event_hub.hpp"
#include "lib/facilities/sql/workspace_file.hpp"

namespace tandura::commands {

inline constexpr std::string_view k_workspace_recovered_event = "tandura://workspace-recovered";

// {"kind": "damaged" | "emptied" | "log_lost" | "repaired" | "unsound", "keptFile": "tandura.db.damaged-…"
//  (or "" when nothing was kept), "keptPath": "/…/tandura.db.damaged-…", "reason": "…",
//  "latestBackup": {"file": "tandura.db.before-restore-…", "path": "/…"} or null,
//  "automaticBackup": as `latest_automatic_backup` gives it}
nlohmann::json recovery_payload(const sql::workspace_recovery& recovery, nlohmann::json automatic_backup);

// The payload for what the workspace in use has found so far, with the newest copy in `backups`; null when
// nothing.
nlohmann::json current_recovery(const std::filesystem::path& backups);

// Adds `workspace_recovery` (no arguments; the payload above, or null when the workspace opened as it was)
// and, when this start found something, retains `tandura://workspace-recovered` with the same payload and
// says so on standard error. `backups` answers the active programme's automatic backup folder.
void register_workspace_recovery(bridge::command_registry& registry, facilities::event_hub& hub,
                                 const std::function<std::filesystem::path()>& backups);

}  // namespace tandura::commands
