// Whole-database copies with SQLite's online backup, so a live WAL database is copied as one consistent
// state.
#pragma once

#include <filesystem>
#include <functional>

#include "common/result.hpp"
#include "common/sqlite.hpp"

namespace tandura::sql {

// Copies the database open on `source` into `target`, a single self-contained file (rollback journal, no
// -wal beside it), synced to disk. The copy is written under a temporary name beside `target` and renamed
// over it at the end, so `target` is either as it was or the whole copy. `prepare`, when given, runs on the
// copy before it is renamed (to stamp it, say); its failure abandons the copy.
status copy_database(connection& source, const std::filesystem::path& target,
                     const std::function<status(connection&)>& prepare = {});

// Copies the database file `source` (with its write-ahead log, if any) into `target` as above, opening it
// with `flags` (read-only unless the caller owns the file and may let SQLite tidy its log on close).
status copy_database_file(const std::filesystem::path& source, const std::filesystem::path& target,
                          int flags = SQLITE_OPEN_READONLY);

}  // namespace tandura::sql
