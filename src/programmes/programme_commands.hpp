// The programme commands: list, switch, remove, and import from inside the app.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/dialog/chosen_files.hpp"
#include "lib/facilities/dialog/dialog_commands.hpp"
#include "lib/facilities/event/event_hub.hpp"
#include "lib/facilities/facility_context.hpp"
#include "programmes/programme_store.hpp"

namespace tandura::programmes {

inline constexpr std::string_view k_import_progress_event = "tandura://import-progress";

// Chooses the programme the host starts with (the kept one, else the sample), tidies folders an interrupted
// import left, and points new engines at its bundle. The answer names its workspace file, for the SQL
// facility to open. `import_root`: the folder whose files an import may read without the file dialog.
result<programme_location> start_programmes(const facilities::host_paths& paths,
                                            std::optional<std::filesystem::path> import_root);

// The reference database of the active programme, for `reference_snapshot`. Main thread.
std::filesystem::path active_reference_database();

// The id of the active programme ("sample" for the built-in one). Main thread.
std::string active_programme_id();

// `programme_list`, `programme_activate {id}`, `programme_remove {id}`,
// `programme_import_start {name, pedigree?, phenotypes, genotypes, map?, columns?, traits?}` (each file
// `{token}` from `programme_pick_files`, or a path below the import folder; `columns` {COLUMN: role or
// "skip"} and `traits` [definition] as the dialog chose them), `programme_import_columns {phenotypes,
// pedigree?, map?, columns?}` (the tool's column listing; the tokens stay usable),
// `programme_import_cancel {import_id}`,
// `programme_pick_files {role}` (pedigree, phenotypes, genotypes or map: the dialog with that file's formats
// → null when cancelled, or {token, path, name}; {code: "unavailable"} without a dialog). Import progress and
// its end reach the page as `tandura://import-progress` events.
void register_programme_commands(bridge::command_registry& registry, facilities::event_hub& hub,
                                 facilities::chosen_files& files, facilities::file_chooser chooser);

// At shut-down: an import in progress is stopped (the tool removes its half-written folder).
void stop_programmes();

}  // namespace tandura::programmes
