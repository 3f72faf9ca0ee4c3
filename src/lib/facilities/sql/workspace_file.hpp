// Opening the workspace file at start-up: health checks, migrations, and a damaged file moved aside intact.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "common/sqlite.hpp"

namespace tandura::sql {

// A damaged workspace that was kept beside the new one.
struct workspace_recovery {
    std::string kept_file;            // e.g. "tandura.db.damaged-20250601T083000Z"
    std::filesystem::path kept_path;  // the same, in full
    std::string reason;               // what the checks found
};

struct opened_workspace {
    connection db;  // checked, migrated, in WAL mode; not yet guarded
    std::optional<workspace_recovery> recovery;
};

// Every connection to the workspace waits this long for a lock before it reports `busy`.
inline constexpr int workspace_busy_timeout_ms = 5000;

// Opens (creating when missing) and checks `file`: integrity (`PRAGMA integrity_check`), migrations, then the
// expected tables and columns. A damaged file (unreadable pages, a 0-byte file beside a non-empty WAL, a
// missing table or column) is renamed to `<name>.damaged-<UTC time>` with its -wal, -shm and -journal, and a
// new workspace is made in its place. Anything else that fails (a full disk, a lock, a file written by a
// newer Tandura, altered migration history) refuses with the reason and leaves the file as it is.
result<opened_workspace> open_workspace(const std::filesystem::path& file,
                                        std::chrono::system_clock::time_point now);

// Integrity (`PRAGMA integrity_check`, `quick_check` for a very large file), the migrations (applying any
// missing one), then the expected tables and columns. Errors coded "damaged" describe damage; any other is a
// refusal (a newer Tandura's file, altered migration history, a full disk).
status check_and_migrate(connection& db);

// "20250601T083000Z": the UTC time in a form every file system accepts.
std::string file_timestamp(std::chrono::system_clock::time_point now);

}  // namespace tandura::sql
