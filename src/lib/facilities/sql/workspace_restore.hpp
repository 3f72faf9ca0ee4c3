// Checking a backup before it may replace the workspace: a checked, migrated copy is made beside the
// workspace.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace tandura::sql {

// Failure codes of a restore the page can tell apart.
inline constexpr const char* restore_invalid = "invalid";                  // the file is no usable backup
inline constexpr const char* restore_other_programme = "other_programme";  // needs the user's consent

// Where a backup records the programme it was made from, in its `workspace_info` table.
inline constexpr const char* programme_id_key = "programme_id";

struct backup_check {
    std::filesystem::path source;   // the file the user chose; only read
    std::filesystem::path staging;  // where the checked copy is written
    std::string active_programme;
    bool accept_other_programme = false;
};

struct staged_backup {
    std::filesystem::path file;  // checked and migrated to this version's schema, ready to be renamed
    std::string programme;       // as the backup records it; empty for backups made before programmes
};

// Copies `source` to `staging` with the online backup and checks the copy: it must hold a Tandura workspace
// with its migration records, pass `integrity_check`, carry no migration unknown to this version or altered
// since it was applied, and, once the missing migrations are applied, have exactly the schema they make: no
// table, index, view or trigger of its own, none missing or changed. A backup recorded for another programme
// than the active one is refused with `restore_other_programme` unless `accept_other_programme`. On failure
// nothing is left at `staging` and the message says why.
result<staged_backup> stage_backup(const backup_check& check);

}  // namespace tandura::sql
