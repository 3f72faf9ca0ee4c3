// Backing up and restoring the workspace to and from files the user chose in a file dialog.
#pragma once

#include <functional>
#include <string>

#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/dialog/chosen_files.hpp"

namespace tandura::commands {

// `workspace_backup {token}` (a `dialog_save` token) → {path}: a consistent copy of the workspace.
// `workspace_restore {token, acceptOtherProgramme?}` (a `dialog_open` token) → {path, keptFile, keptPath,
// programme}: the workspace replaced by the checked backup, the previous one kept as `keptFile` beside it.
// Failures answer {code, message}: "token" (choose the file again), "invalid" (the file is no usable
// backup; the message says why and nothing changed), "other_programme" (made from another programme; ask,
// then call again with acceptOtherProgramme), "io" or "sql". `active_programme` names the programme whose
// workspace is in use (main thread): a backup records it, a restore compares with it.
void register_workspace_backup(bridge::command_registry& registry, facilities::chosen_files& files,
                               std::function<std::string()> active_programme);

}  // namespace tandura::commands
