// Start-up of the workspace file: what counts as damaged, and how a damaged file is kept out of the way.
#include "lib/facilities/sql/workspace_file.hpp"

#include <array>
#include <ctime>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "lib/atomic_file.hpp"
#include "lib/facilities/sql/migrations.hpp"
#include "lib/facilities/sql/statement_budget.hpp"
#include "lib/facilities/sql/workspace_leftovers.hpp"
#include "lib/facilities/sql/workspace_marker.hpp"
#include "lib/facilities/sql/workspace_triggers.hpp"
#include "lib/facilities/sql/write_ahead_log.hpp"

namespace tandura::sql {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_damaged = "damaged";

// SQLite keeps a database's state in these files beside it; a damaged database is kept with all of them.
constexpr std::array<std::string_view, 3> k_companions = {"-wal", "-shm", "-journal"};

struct expected_table {
    std::string_view name;
    std::vector<std::string_view> columns;
};

// What the migrations leave; a newer Tandura may add more, never less.
const std::vector<expected_table>& expected_schema() {
    static const std::vector<expected_table> schema = {
        {"candidates",
         {"id", "name", "parent_a", "parent_b", "notes", "source", "review_status", "tags", "created_at",
          "updated_at", "analysis_json"}},
        {"seed_state", {"key", "seeded_at", "demo_count", "status"}},
        {"notes", {"id", "parent_a", "parent_b", "text", "created_at"}},
        {"candidate_events", {"id", "candidate_id", "kind", "old_value", "new_value", "at"}},
        {"workspace_info", {"key", "value"}},
    };
    return schema;
}

error damaged(std::string reason) {
    return {std::string(k_damaged), std::move(reason)};
}

// Unreadable pages are damage; anything else (a full disk, a lock, permissions) is a reason to stop.
error classified(sqlite3* db, const error& cause) {
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return damaged(cause.message);
    return cause;
}

std::uintmax_t size_or_zero(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

fs::path with_suffix(const fs::path& file, std::string_view suffix) {
    return {file.native() + std::string(suffix)};
}

// A full check reads every index against its table, so damage to an index is found before a lookup misses
// a row and a duplicate is saved. Past this size the quicker check keeps start-up short.
constexpr std::uintmax_t k_full_check_limit_bytes = std::uintmax_t{512} * 1024 * 1024;

std::uintmax_t database_bytes(connection& db) {
    const char* name = sqlite3_db_filename(db.handle(), "main");
    return name == nullptr || *name == '\0' ? 0 : size_or_zero(name);
}

status run_integrity_check(connection& db, bool full) {
    auto check = db.prepare(full ? "PRAGMA integrity_check" : "PRAGMA quick_check");
    if (!check) return classified(db.handle(), check.failure());
    std::vector<std::string> findings;
    for (;;) {
        auto row = check.value().step();
        if (!row) return classified(db.handle(), row.failure());
        if (!row.value()) break;
        findings.emplace_back(check.value().column_text(0));
    }
    if (findings.size() == 1 && findings.front() == "ok") return success();
    return damaged("the integrity check failed: " +
                   (findings.empty() ? std::string("no answer") : findings.front()));
}

status check_integrity(connection& db) {
    return run_integrity_check(db, database_bytes(db) <= k_full_check_limit_bytes);
}

status check_is_table(connection& db, const expected_table& table) {
    auto kind = db.prepare("SELECT type FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
    if (!kind) return classified(db.handle(), kind.failure());
    if (auto bound = kind.value().bind_text(1, table.name); !bound) return bound.failure();
    auto found = kind.value().step();
    if (!found) return classified(db.handle(), found.failure());
    if (!found.value()) return damaged("table " + std::string(table.name) + " is missing");
    if (kind.value().column_text(0) != "table") {
        return damaged(std::string(table.name) + " is a " + std::string(kind.value().column_text(0)) +
                       ", not a table");
    }
    return success();
}

status check_columns(connection& db, const expected_table& table) {
    auto listed = db.prepare("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
    if (!listed) return classified(db.handle(), listed.failure());
    for (const auto column : table.columns) {
        sqlite3_reset(listed.value().handle());
        if (auto bound = listed.value().bind_text(1, table.name); !bound) return bound.failure();
        if (auto bound = listed.value().bind_text(2, column); !bound) return bound.failure();
        auto present = listed.value().step();
        if (!present) return classified(db.handle(), present.failure());
        if (!present.value()) {
            return damaged("table " + std::string(table.name) + " has no column " + std::string(column));
        }
    }
    return success();
}

status check_schema(connection& db) {
    for (const auto& table : expected_schema()) {
        if (auto checked = check_is_table(db, table); !checked) return checked;
        if (auto checked = check_columns(db, table); !checked) return checked;
    }
    return success();
}

// The file, checked and migrated; `damaged` errors mean the file should be moved aside.
result<connection> open_checked(const fs::path& file) {
    // SQLite would read a 0-byte file as a new database and put the WAL's pages over it: what it shows
    // then is not the workspace that was saved.
    if (size_or_zero(file) == 0 && size_or_zero(with_suffix(file, "-wal")) > 0) {
        return damaged("the database file is empty but its write-ahead log is not");
    }
    auto opened =
        connection::open(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (!opened) {
        return error{"sql",
                     "cannot open the workspace database " + file.string() + ": " + opened.failure().message};
    }
    connection& db = opened.value();
    if (auto set = db.busy_timeout(workspace_busy_timeout_ms); !set) return set.failure();
    // Committed statements must survive a power cut, not only a crash of the host.
    if (auto set = db.exec("PRAGMA synchronous=FULL"); !set) return classified(db.handle(), set.failure());
    if (auto checked = check_and_migrate(db); !checked) return checked.failure();
    // After migrating, so a refused file keeps its journal mode; WAL lets readers and the writer overlap.
    if (auto set = db.exec("PRAGMA journal_mode=WAL"); !set) return classified(db.handle(), set.failure());
    return opened;
}

// Renames the file and its companions to `<name>.damaged-<time>[-n]`; answers the kept file's path.
result<fs::path> move_aside(const fs::path& file, std::chrono::system_clock::time_point now) {
    const std::string stem = file.native() + ".damaged-" + file_timestamp(now);
    fs::path kept = stem;
    for (int n = 2; fs::exists(kept) || fs::exists(with_suffix(kept, "-wal")); ++n) {
        kept = stem + "-" + std::to_string(n);
    }
    // The database first: were the host stopped between renames, a log left behind is found beside no
    // database and moved aside in turn, instead of a database losing its log and looking whole.
    std::error_code ec;
    if (fs::exists(file)) {
        fs::rename(file, kept, ec);
        if (ec) return error{"sql", "cannot move the damaged workspace database aside: " + ec.message()};
    }
    for (const auto suffix : k_companions) {
        const fs::path companion = with_suffix(file, suffix);
        if (!fs::exists(companion)) continue;
        fs::rename(companion, with_suffix(kept, suffix), ec);
        if (ec) {
            return error{"sql", "cannot move " + companion.filename().string() + " aside: " + ec.message()};
        }
    }
    // The rename must reach the disk before a new file takes the old name.
    sync_directory(file.parent_path());
    return kept;
}

}  // namespace

status check_and_migrate(connection& db) {
    if (auto checked = check_integrity(db); !checked) return checked;
    if (auto migrated = migrate(db); !migrated) return migrated;
    return check_schema(db);
}

bool full_check_affordable(const fs::path& file) {
    return size_or_zero(file) <= k_full_check_limit_bytes;
}

status check_integrity_fully(const fs::path& file) {
    auto opened = connection::open(file.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!opened) return opened.failure();
    if (auto set = opened.value().busy_timeout(workspace_busy_timeout_ms); !set) return set.failure();
    // No bound on its work, but shut-down stops it: a large file's check must not hold up the end.
    const work_budget budget(opened.value(), {.max_steps = std::numeric_limits<std::int64_t>::max()});
    return run_integrity_check(opened.value(), true);
}

std::string file_timestamp(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return {text, length};
}

namespace {

// The newest `<name>.before-restore-…` beside the workspace.
std::optional<fs::path> latest_automatic_backup(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".before-restore-";
    std::optional<fs::path> latest;
    fs::file_time_type latest_time;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || name.ends_with("-wal") || name.ends_with("-shm") ||
            name.ends_with("-journal") || !entry.is_regular_file(ec)) {
            continue;
        }
        const auto written = entry.last_write_time(ec);
        if (ec) continue;
        if (!latest || written > latest_time) {
            latest = entry.path();
            latest_time = written;
        }
    }
    return latest;
}

// SQLite would drop a damaged log as if it were empty; it is kept under its own name instead, so what it
// still holds is not overwritten by the next change.
result<std::optional<fs::path>> keep_damaged_log(const fs::path& file,
                                                 std::chrono::system_clock::time_point now) {
    const fs::path log = with_suffix(file, "-wal");
    const std::string stem = log.native() + ".damaged-" + file_timestamp(now);
    fs::path kept = stem;
    for (int n = 2; fs::exists(kept); ++n) kept = stem + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(log, kept, ec);
    if (ec) return error{"sql", "cannot move the damaged write-ahead log aside: " + ec.message()};
    fs::remove(with_suffix(file, "-shm"), ec);
    sync_directory(file.parent_path());
    return std::optional<fs::path>(kept);
}

// What was lost since a host last had the file, judged by the marker beside it.
std::optional<workspace_recovery> lost_since_last_use(const std::optional<workspace_marker>& marker,
                                                      bool fresh, const std::string& recorded) {
    if (!marker) return std::nullopt;
    if (fresh) {
        return workspace_recovery{recovery_kind::emptied,
                                  {},
                                  {},
                                  "the workspace file was removed or emptied since Tandura last used it",
                                  {}};
    }
    if (marker->open && recorded != marker->session) {
        return workspace_recovery{recovery_kind::log_lost,
                                  {},
                                  {},
                                  "the write-ahead log was lost after Tandura stopped without closing the "
                                  "workspace: changes saved in that session are missing",
                                  {}};
    }
    return std::nullopt;
}

}  // namespace

result<opened_workspace> open_workspace(const fs::path& file, std::chrono::system_clock::time_point now) {
    clean_leftovers(file);
    const auto marker = read_marker(file);
    const bool fresh = size_or_zero(file) == 0 && size_or_zero(with_suffix(file, "-wal")) == 0;
    std::optional<workspace_recovery> found;
    // An empty file beside a log is damage of the whole, kept aside with its log below.
    if (auto damage = fresh || size_or_zero(file) == 0 ? std::nullopt
                                                       : write_ahead_log_damage(with_suffix(file, "-wal"))) {
        auto kept = keep_damaged_log(file, now);
        if (!kept) return kept.failure();
        const fs::path& path = *kept.value();
        found = workspace_recovery{recovery_kind::log_lost, path.filename().string(), path, *damage, {}};
    }

    auto opened = open_checked(file);
    if (!opened && opened.failure().code == k_damaged) {
        const std::string reason = opened.failure().message;
        opened = error{};  // closes the damaged file before it is renamed
        auto kept = move_aside(file, now);
        if (!kept) return error{"sql", reason + "; " + kept.failure().message};
        opened = open_checked(file);
        if (!opened) {
            return error{"sql", "the damaged workspace database was kept as " + kept.value().string() +
                                    ", but a new one could not be started: " + opened.failure().message};
        }
        found = workspace_recovery{
            recovery_kind::damaged, kept.value().filename().string(), kept.value(), reason, {}};
    }
    if (!opened) return opened.failure();

    connection& db = opened.value();
    // Before anything is written to it: a foreign trigger would run on that write too.
    auto repaired = remove_foreign_triggers(db, file, now);
    if (!repaired) return classified(db.handle(), repaired.failure());
    if (!found) found = std::move(repaired.value());
    auto recorded = recorded_session(db);
    if (!recorded) return classified(db.handle(), recorded.failure());
    if (!found) found = lost_since_last_use(marker, fresh, recorded.value());
    auto session = stamp_session(db);
    if (!session) return classified(db.handle(), session.failure());
    if (auto marked = write_marker(file, {true, session.value()}); !marked) return marked.failure();
    if (found) found->latest_backup = latest_automatic_backup(file);
    const bool fully_checked = full_check_affordable(file);
    return opened_workspace{std::make_shared<workspace_session>(file, session.value()), std::move(db),
                            std::move(found), fully_checked};
}

}  // namespace tandura::sql
