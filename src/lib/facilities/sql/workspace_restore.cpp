// A backup is copied, checked and migrated beside the workspace before anything of the workspace changes.
#include "lib/facilities/sql/workspace_restore.hpp"

#include <algorithm>
#include <compare>
#include <system_error>
#include <vector>

#include "common/sqlite.hpp"
#include "lib/facilities/sql/connection_guard.hpp"
#include "lib/facilities/sql/migrations.hpp"
#include "lib/facilities/sql/workspace_copy.hpp"
#include "lib/facilities/sql/workspace_file.hpp"

namespace tandura::sql {
namespace {

namespace fs = std::filesystem;

// Wraps the reason under the code `restore_invalid`, so the page sees a refused file whatever the
// failure underneath was called.
error invalid(std::string reason) {
    return {restore_invalid, std::move(reason)};
}

// True when the query yields a row. The filter on type keeps a view or index of that name from
// counting as the table.
result<bool> has_table(connection& db, std::string_view name) {
    auto found = db.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    if (!found) return found.failure();
    if (auto bound = found.value().bind_text(1, name); !bound) return bound.failure();
    return found.value().step();
}

// An absent table and an absent row both answer with an empty string, which check_copy takes as
// "no programme recorded" and lets pass.
result<std::string> recorded_programme(connection& db) {
    auto present = has_table(db, "workspace_info");
    if (!present) return present.failure();
    if (!present.value()) return std::string();
    auto read = db.prepare("SELECT value FROM workspace_info WHERE key = ?1");
    if (!read) return read.failure();
    if (auto bound = read.value().bind_text(1, programme_id_key); !bound) return bound.failure();
    auto row = read.value().step();
    if (!row) return row.failure();
    return row.value() ? std::string(read.value().column_text(0)) : std::string();
}

// A backup's triggers would run on every later save and its views and tables would be taken for the
// workspace's own: anything the migrations do not make, or make differently, is refused.
status check_exact_schema(connection& db) {
    // A failure to build the expected schema is the host's own and goes up unchanged; a failure to
    // read the found one is blamed on the file.
    auto expected = migrated_schema();
    if (!expected) return expected.failure();
    auto found = schema_of(db);
    if (!found) return invalid("the file's schema cannot be read: " + found.failure().message);
    // Matching by type and name first, and by the whole entry second, tells an unknown entry from
    // an altered one: a trigger with a known name but another body passes the first test and is
    // refused by the second.
    for (const auto& entry : found.value()) {
        const auto same =
            std::find_if(expected.value().begin(), expected.value().end(),
                         [&](const schema_entry& e) { return e.type == entry.type && e.name == entry.name; });
        if (same == expected.value().end()) {
            return invalid("the file holds a " + entry.type + " " + entry.name +
                           " that no Tandura workspace has");
        }
        if (*same != entry) {
            return invalid("the file's " + entry.type + " " + entry.name +
                           " differs from the one a Tandura workspace has");
        }
    }
    // Every found entry has matched an expected one by now, so a differing count can only mean
    // missing entries: 11 matched out of 12 expected is refused here.
    if (found.value().size() != expected.value().size()) {
        return invalid("the file lacks part of a Tandura workspace's schema");
    }
    return success();
}

// The copy comes from outside: it runs under the same guard as the workspace, and its schema (triggers,
// views) may not call functions with side effects.
status guard_untrusted(connection& db) {
    const int code = sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (code != SQLITE_OK) return sqlite_error(db.handle(), code);
    return guard_connection(db);
}

// The guard goes on before the copy's tables are looked at, and the programme is compared last, so
// `restore_other_programme` is answered only for a file that passed every other check.
result<std::string> check_copy(connection& db, const backup_check& check) {
    if (auto guarded = guard_untrusted(db); !guarded) return guarded.failure();
    if (auto set = db.busy_timeout(workspace_busy_timeout_ms); !set) return set.failure();
    auto candidates = has_table(db, "candidates");
    // SQLite can open a file that is no database and fail only once it reads it, so a failure here
    // is reported as the file's fault.
    if (!candidates) return invalid("the file cannot be read as a database: " + candidates.failure().message);
    if (!candidates.value())
        return invalid("the file holds no Tandura workspace (it has no table candidates)");
    // Asked before check_and_migrate, while the answer still describes the backup as it came.
    auto bookkeeping = has_table(db, migrations_table);
    if (!bookkeeping) return bookkeeping.failure();
    if (!bookkeeping.value()) {
        return invalid(
            "the file holds candidates but no record of its migrations, so Tandura cannot tell "
            "which version of the workspace it is");
    }
    if (auto checked = check_and_migrate(db); !checked) return invalid(checked.failure().message);
    // Must follow the migrations: an older backup would otherwise be refused for lacking what the
    // later ones add.
    if (auto exact = check_exact_schema(db); !exact) return exact.failure();

    auto programme = recorded_programme(db);
    if (!programme) return invalid(programme.failure().message);
    // With "B" active, a backup recorded for "A" is refused unless the caller accepts it, while
    // one recorded for "B" or for nothing passes. Accepting another programme skips none of the
    // checks above.
    if (!programme.value().empty() && programme.value() != check.active_programme &&
        !check.accept_other_programme) {
        return error{restore_other_programme, "the backup was made from the programme \"" +
                                                  programme.value() + "\", not from the active programme \"" +
                                                  check.active_programme + "\""};
    }
    return programme;
}

}  // namespace

result<staged_backup> stage_backup(const backup_check& check) {
    // Removes the copy and its rollback journal, then hands the failure on. Errors of the removal
    // are dropped so that the caller hears the original reason.
    const auto abandon = [&](error why) -> result<staged_backup> {
        std::error_code ec;
        fs::remove(check.staging, ec);
        fs::remove(fs::path(check.staging.native() + "-journal"), ec);
        return why;
    };
    // A failed copy also goes through `abandon`, since part of it may already have been written.
    if (auto copied = copy_database_file(check.source, check.staging); !copied) {
        return abandon(invalid("the file cannot be read as a database: " + copied.failure().message));
    }
    // Write access is for the migrations; without SQLITE_OPEN_CREATE a missing copy is an error
    // instead of a new, empty database.
    auto opened = connection::open(check.staging.string(), SQLITE_OPEN_READWRITE);
    if (!opened) return abandon(invalid(opened.failure().message));
    auto programme = check_copy(opened.value(), check);
    if (!programme) return abandon(programme.failure());
    // Closed explicitly because the file is to be renamed next, and so that a failing close
    // refuses the backup.
    if (auto closed = opened.value().close(); !closed) return abandon(closed.failure());
    return staged_backup{check.staging, programme.value()};
}

}  // namespace tandura::sql
