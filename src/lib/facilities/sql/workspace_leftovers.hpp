// What a backup or restore stopped half-way (the host killed, the power lost) leaves beside the workspace or
// the chosen file, and how the next start tells a leftover from a copy worth keeping.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace tandura::sql {

// Where a restore stages the checked backup before it is renamed over `file`.
std::filesystem::path restore_staging(const std::filesystem::path& file);

// Records, beside `file`, that a restore keeping the workspace as `kept` has begun; the record goes once it
// has ended either way.
status note_restore(const std::filesystem::path& file, const std::filesystem::path& kept);
void end_restore_note(const std::filesystem::path& file);

// The same for a backup of `file` written to `target`.
status note_backup(const std::filesystem::path& file, const std::filesystem::path& target);
void end_backup_note(const std::filesystem::path& file);

// Removes what an unfinished restore or backup of `file` left: the staged backup, half-written copies, and
// the copy of the workspace kept by a restore that never put its backup in place (a restore that did keeps
// it). Answers the files removed.
std::vector<std::filesystem::path> clean_leftovers(const std::filesystem::path& file);

}  // namespace tandura::sql
