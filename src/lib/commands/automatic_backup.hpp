// The day's automatic backup of the workspace in use, taken once start-up found it sound, and the one-click
// restore of such a backup, which the page names by its id, never by a path.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/event/event_hub.hpp"

namespace tandura::commands {

// `<config>/backups/<programme id>`: each programme's workspace has copies of its own.
std::filesystem::path automatic_backup_folder(const std::filesystem::path& config_dir,
                                              std::string_view programme);

// The newest whole copy in `folder` as {"id", "takenAt" (UTC, ISO 8601), "candidates" (or null when the copy
// cannot be read)}, or null when there is none.
nlohmann::json latest_automatic_backup(const std::filesystem::path& folder);

// Starts the upkeep after start-up (see facilities::keep_workspace_sound) for `programme`, whose copies go
// to `folder`. Damage the late full check finds is retained as `tandura://workspace-recovered` with the
// payload `recovery` makes, and logged.
void keep_automatic_backup(std::filesystem::path folder, std::string programme, facilities::event_hub& hub,
                           std::function<nlohmann::json()> recovery);

// `workspace_restore_backup {id}` → {id, keptFile, keptPath, programme}: the workspace replaced by the
// automatic backup `id` of the active programme (as `latest_automatic_backup` names it), through the same
// checks, migrations and swap as `workspace_restore`. Failures answer {code, message}: "argument" (no id),
// "unknown" (no such backup: the id is not one, or it is gone), or those of `workspace_restore`.
// `folder` answers the active programme's folder; both functions run on the main thread.
void register_automatic_backup_commands(bridge::command_registry& registry,
                                        std::function<std::filesystem::path()> folder,
                                        std::function<std::string()> active_programme);

}  // namespace tandura::commands
