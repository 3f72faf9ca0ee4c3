// Opening the workspace file at start-up: health checks, migrations, and a damaged file moved aside intact.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "common/sqlite.hpp"

namespace tandura::sql {

// What start-up found lost or damaged in the workspace.
enum class recovery_kind {
    damaged,   // unreadable: kept aside, a new workspace started
    emptied,   // the file was removed or emptied since a host last had it: it starts empty
    log_lost,  // the write-ahead log was deleted or damaged: recent changes may be missing
    repaired,  // it carried triggers the migrations do not make: a copy was kept, then they were removed
    unsound,   // the full integrity check, run after start-up for a large file, found damage in the file in
               // use
};

struct workspace_recovery {
    recovery_kind kind = recovery_kind::damaged;
    std::string kept_file;  // e.g. "tandura.db.damaged-20250601T083000Z"; empty when nothing was kept
    std::filesystem::path kept_path;  // the same, in full
    std::string reason;               // what the checks found
    // The newest copy the host made by itself (the workspace as a restore replaced it), to restore from.
    std::optional<std::filesystem::path> latest_backup;
};

class workspace_session;

struct opened_workspace {
    std::shared_ptr<workspace_session> session;  // marks the file open while the workspace lives
    connection db;                               // checked, migrated, in WAL mode; not yet guarded
    std::optional<workspace_recovery> recovery;
    // False when the file was too large for `integrity_check` at start-up and had `quick_check` only.
    bool fully_checked = true;
};

// Every connection to the workspace waits this long for a lock before it reports `busy`.
inline constexpr int workspace_busy_timeout_ms = 5000;

// Opens (creating when missing) and checks `file`: integrity (`PRAGMA integrity_check`), migrations, then the
// expected tables and columns. A damaged file (unreadable pages, a 0-byte file beside a non-empty WAL, a
// missing table or column) is renamed to `<name>.damaged-<UTC time>` with its -wal, -shm and -journal, and a
// new workspace is made in its place. Anything else that fails (a full disk, a lock, a file written by a
// newer Tandura, altered migration history) refuses with the reason and leaves the file as it is.
// Before that, what an unfinished backup or restore left is removed, and a damaged write-ahead log is
// renamed to `<name>-wal.damaged-<UTC time>`. A file a host had and that is now gone or empty, or a log lost
// since a host stopped without closing the file, is reported as a recovery too (see workspace_marker.hpp).
result<opened_workspace> open_workspace(const std::filesystem::path& file,
                                        std::chrono::system_clock::time_point now);

// Integrity (`PRAGMA integrity_check`, `quick_check` for a very large file), the migrations (applying any
// missing one), then the expected tables and columns. Errors coded "damaged" describe damage; any other is a
// refusal (a newer Tandura's file, altered migration history, a full disk).
status check_and_migrate(connection& db);

// Whether `integrity_check` is quick enough for start-up on `file`; past that size it has `quick_check`.
[[nodiscard]] bool full_check_affordable(const std::filesystem::path& file);

// `PRAGMA integrity_check` on a read-only connection of its own; errors coded "damaged" describe damage.
status check_integrity_fully(const std::filesystem::path& file);

// "20250601T083000Z": the UTC time in a form every file system accepts.
std::string file_timestamp(std::chrono::system_clock::time_point now);

}  // namespace tandura::sql
