// Applies the workspace migrations and keeps their bookkeeping rows.
#include "lib/facilities/sql/migrations.hpp"

#include <array>
#include <chrono>
#include <map>

#include <openssl/evp.h>

namespace tandura::sql {
namespace {

// Brings a workspace database up to the current schema by running the SQL texts below in version
// order, after checking the history the database already records. `migrate` drives this: it looks
// for the bookkeeping table, reads the recorded versions and checksums, and hands each missing
// version to `apply`. The texts are both what is run and what is digested, so changing even a
// space in one makes `migrate` refuse a workspace that has already recorded it. `schema_of` and
// `migrated_schema` read a schema back as sorted entries, from a given database or from a scratch
// one migrated in memory.
constexpr std::string_view create_candidates =
    "\n"
    "CREATE TABLE IF NOT EXISTS candidates (\n"
    "    id            TEXT PRIMARY KEY,\n"
    "    name          TEXT NOT NULL UNIQUE COLLATE NOCASE,\n"
    "    parent_a      TEXT NOT NULL,\n"
    "    parent_b      TEXT NOT NULL,\n"
    "    notes         TEXT NOT NULL DEFAULT '',\n"
    "    source        TEXT NOT NULL DEFAULT 'manual',\n"
    "    review_status TEXT NOT NULL DEFAULT 'draft',\n"
    "    tags          TEXT NOT NULL DEFAULT '[]',\n"
    "    created_at    TEXT NOT NULL,\n"
    "    updated_at    TEXT NOT NULL\n"
    ");";

// A row inserted with only `key` and `seeded_at` starts as 'in_progress' with a `demo_count` of 0.
constexpr std::string_view create_seed_state =
    "\n"
    "CREATE TABLE IF NOT EXISTS seed_state (\n"
    "    key          TEXT PRIMARY KEY,\n"
    "    seeded_at    TEXT NOT NULL,\n"
    "    demo_count   INTEGER NOT NULL DEFAULT 0,\n"
    "    status       TEXT NOT NULL DEFAULT 'in_progress'\n"
    ");";

// SQLite has no IF NOT EXISTS for ADD COLUMN, so running this twice fails on the duplicate column;
// the recorded version is what prevents that. Rows that already exist get NULL here.
constexpr std::string_view add_analysis_json = "ALTER TABLE candidates ADD COLUMN analysis_json TEXT;";

// Research notes per parent pair (kept in one order, so a pair has one key), the review history of each
// candidate, and what a backup records about where it came from. The history is written by triggers, so
// every statement that changes a candidate records it, in the same transaction, without the page's help.
// Candidates saved before this migration get their creation recorded, without the status they had then.
constexpr std::string_view add_notes_and_history =
    "\n"
    "CREATE TABLE IF NOT EXISTS notes (\n"
    "    id         INTEGER PRIMARY KEY,\n"
    "    parent_a   TEXT NOT NULL,\n"
    "    parent_b   TEXT NOT NULL,\n"
    "    text       TEXT NOT NULL,\n"
    "    created_at TEXT NOT NULL,\n"
    "    CHECK (parent_a < parent_b)\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS notes_by_pair ON notes (parent_a, parent_b, created_at);\n"
    "CREATE TABLE IF NOT EXISTS candidate_events (\n"
    "    id           INTEGER PRIMARY KEY,\n"
    "    candidate_id TEXT NOT NULL,\n"
    "    kind         TEXT NOT NULL,\n"
    "    old_value    TEXT,\n"
    "    new_value    TEXT,\n"
    "    at           TEXT NOT NULL\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS candidate_events_by_candidate ON candidate_events (candidate_id, at);\n"
    "CREATE TABLE IF NOT EXISTS workspace_info (\n"
    "    key   TEXT PRIMARY KEY,\n"
    "    value TEXT NOT NULL\n"
    ");\n"
    "INSERT INTO candidate_events (candidate_id, kind, at)\n"
    "    SELECT id, 'created', created_at FROM candidates;\n"
    "CREATE TRIGGER IF NOT EXISTS candidate_created AFTER INSERT ON candidates BEGIN\n"
    "    INSERT INTO candidate_events (candidate_id, kind, new_value, at)\n"
    "    VALUES (NEW.id, 'created', NEW.review_status, NEW.created_at);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS candidate_status_changed AFTER UPDATE OF review_status ON candidates\n"
    "WHEN OLD.review_status IS NOT NEW.review_status BEGIN\n"
    "    INSERT INTO candidate_events (candidate_id, kind, old_value, new_value, at)\n"
    "    VALUES (NEW.id, 'status', OLD.review_status, NEW.review_status, NEW.updated_at);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS candidate_notes_changed AFTER UPDATE OF notes ON candidates\n"
    "WHEN OLD.notes IS NOT NEW.notes BEGIN\n"
    "    INSERT INTO candidate_events (candidate_id, kind, old_value, new_value, at)\n"
    "    VALUES (NEW.id, 'notes', OLD.notes, NEW.notes, NEW.updated_at);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS candidate_tags_changed AFTER UPDATE OF tags ON candidates\n"
    "WHEN OLD.tags IS NOT NEW.tags BEGIN\n"
    "    INSERT INTO candidate_events (candidate_id, kind, old_value, new_value, at)\n"
    "    VALUES (NEW.id, 'tags', OLD.tags, NEW.tags, NEW.updated_at);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS candidate_analysis_replaced AFTER UPDATE OF analysis_json ON candidates\n"
    "WHEN OLD.analysis_json IS NOT NEW.analysis_json BEGIN\n"
    "    INSERT INTO candidate_events (candidate_id, kind, at)\n"
    "    VALUES (NEW.id, 'analysis', NEW.updated_at);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS candidate_removed AFTER DELETE ON candidates BEGIN\n"
    "    DELETE FROM candidate_events WHERE candidate_id = OLD.id;\n"
    "END;";

// The order matters: `migrate` walks the array front to back, 3 alters the table made by 1, and a
// trigger in 4 watches the column added by 3. A new migration goes at the end with a higher
// version; entries already here keep their number and text.
constexpr std::array<migration, 4> migrations = {{
    {1, "create candidates table", create_candidates},
    {2, "create seed_state marker table", create_seed_state},
    {3, "persist authoritative analysis snapshots", add_analysis_json},
    {4, "keep research notes and review history", add_notes_and_history},
}};

// Runs on every call of `migrate`, so it must do nothing when the table exists. The primary key
// keeps a version from being recorded twice, and `installed_on` fills itself because `apply`
// leaves it out.
constexpr const char* create_bookkeeping =
    "CREATE TABLE IF NOT EXISTS _sqlx_migrations (\n"
    "    version BIGINT PRIMARY KEY,\n"
    "    description TEXT NOT NULL,\n"
    "    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "    success BOOLEAN NOT NULL,\n"
    "    checksum BLOB NOT NULL,\n"
    "    execution_time BIGINT NOT NULL\n"
    ");";

error refusal(std::string message) {
    return {"migration", std::move(message)};
}

// Keeps the cause's message but not its code: callers see the code "migration" whichever step
// failed.
error step_failure(std::int64_t version, const error& cause) {
    return refusal("migration " + std::to_string(version) + " failed: " + cause.message);
}

// The schema change and its bookkeeping row share one transaction, so no committed migration lacks
// its record and no record stands for a change that was not committed.
status apply(connection& db, const migration& m) {
    const auto started = std::chrono::steady_clock::now();
    auto tx = transaction::begin(db);
    if (!tx) return step_failure(m.version, tx.failure());
    // exec, not prepare: a migration text may hold several statements.
    const std::string text(m.statement);
    // `exec` needs a zero-terminated string, which a string_view does not promise; hence the copy
    // in `text`.
    if (auto ran = db.exec(text.c_str()); !ran) return step_failure(m.version, ran.failure());

    // The row can say TRUE at once because the text has already run and both are committed
    // together. The -1 stands in for the duration, which is not known until after the commit.
    auto record = db.prepare(
        "INSERT INTO _sqlx_migrations (version, description, success, checksum, execution_time) "
        "VALUES (?1, ?2, TRUE, ?3, -1)");
    if (!record) return step_failure(m.version, record.failure());
    const std::string checksum = sha384(m.statement);
    if (auto s = record.value().bind_int64(1, m.version); !s) return step_failure(m.version, s.failure());
    if (auto s = record.value().bind_text(2, m.description); !s) return step_failure(m.version, s.failure());
    if (auto s = record.value().bind_blob(3, checksum.data(), static_cast<int>(checksum.size())); !s) {
        return step_failure(m.version, s.failure());
    }
    if (auto s = record.value().run(); !s) return step_failure(m.version, s.failure());
    // Lets go of the insert statement before the commit, so it is not still open on the connection
    // when the transaction ends.
    record.value() = statement();
    if (auto s = tx.value().commit(); !s) return step_failure(m.version, s.failure());

    // Covers the commit as well, which is why it cannot be part of the inserted row. It is kept in
    // nanoseconds: 2.5 ms is stored as 2500000.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started)
            .count();
    // Runs after the commit, outside the transaction. If it fails, `apply` reports a failure
    // although the migration is in place with -1 as its time; the next `migrate` finds the version
    // recorded and skips it.
    auto timing = db.prepare("UPDATE _sqlx_migrations SET execution_time = ?1 WHERE version = ?2");
    if (!timing) return step_failure(m.version, timing.failure());
    if (auto s = timing.value().bind_int64(1, elapsed); !s) return step_failure(m.version, s.failure());
    if (auto s = timing.value().bind_int64(2, m.version); !s) return step_failure(m.version, s.failure());
    return timing.value().run();
}

// A workspace that has tables but lost its bookkeeping cannot say which migrations it holds: applying them
// again would fail half-way on the first column that already exists.
status check_bookkeeping_present(connection& db) {
    // Always gives one row: the count of bookkeeping tables (0 or 1) and the names of all tables
    // but SQLite's own, NULL when there are none. The escape makes the underscore literal, so only
    // names that begin with "sqlite_" are left out.
    auto tables = db.prepare(
        "SELECT (SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '_sqlx_migrations'), "
        "(SELECT group_concat(name, ', ') FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
        "'sqlite\\_%' ESCAPE '\\')");
    if (!tables) return tables.failure();
    auto row = tables.value().step();
    if (!row) return row.failure();
    // An empty file gives 0 and NULL and passes; a file with the bookkeeping table gives 1 and
    // passes. Only 0 with a list such as "candidates, seed_state" is refused.
    if (tables.value().column_int64(0) != 0 || tables.value().column_type(1) == SQLITE_NULL) return success();
    return refusal("the workspace database has tables (" + std::string(tables.value().column_text(1)) +
                   ") but no record of its migrations (the table _sqlx_migrations is missing), so Tandura "
                   "cannot tell which of them it holds; it was left unchanged");
}

}  // namespace

std::span<const migration> workspace_migrations() {
    return migrations;
}

// Returns raw bytes, not hex, and an empty string when OpenSSL reports a failure.
std::string sha384(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha384(), nullptr) != 1) return {};
    // Built with its length, since a digest may contain zero bytes.
    return {reinterpret_cast<const char*>(digest), length};
}

namespace {

// The migrations the workspace records, each checked against this version's text of it.
result<std::map<std::int64_t, std::string>> applied_migrations(connection& db) {
    std::map<std::int64_t, std::string> applied;
    {
        auto listed = db.prepare("SELECT version, checksum FROM _sqlx_migrations ORDER BY version");
        if (!listed) return listed.failure();
        for (;;) {
            auto row = listed.value().step();
            if (!row) return row.failure();
            if (!row.value()) break;
            // Copies the blob, because SQLite's own buffer lasts only until the next step.
            applied.emplace(listed.value().column_int64(0), std::string(listed.value().column_blob(1)));
        }
    }
    // Goes through the versions in ascending order, so the lowest one at fault is reported. With
    // 1, 2 and 7 recorded, 1 and 2 are compared by checksum and 7 is refused as unknown.
    for (const auto& [version, checksum] : applied) {
        const migration* known = nullptr;
        for (const auto& m : migrations) {
            if (m.version == version) known = &m;
        }
        if (known == nullptr) {
            return refusal(
                "migration " + std::to_string(version) +
                " was applied to the workspace database but is unknown to this version of Tandura");
        }
        if (checksum != sha384(known->statement)) {
            return refusal("migration " + std::to_string(version) +
                           " was applied to the workspace database with a different text");
        }
    }
    return applied;
}

}  // namespace

result<std::vector<schema_entry>> schema_of(connection& db) {
    // For the bookkeeping table the last column joins name, type, not-null flag, default and key
    // position of each column, so `version` reads "version BIGINT 0  1" with an empty default
    // between the spaces. Automatic indexes have no SQL text and give ''. The fixed order lets two
    // schemas be compared entry by entry.
    auto listed = db.prepare(
        "SELECT type, name, tbl_name, CASE WHEN name = ?1 THEN (SELECT group_concat(name || ' ' || type || "
        "' ' || \"notnull\" || ' ' || ifnull(dflt_value, '') || ' ' || pk, ', ') FROM pragma_table_info(?1)) "
        "ELSE ifnull(sql, '') END FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_stat%' ESCAPE '\\' "
        "ORDER BY type, name");
    if (!listed) return listed.failure();
    if (auto bound = listed.value().bind_text(1, migrations_table); !bound) return bound.failure();
    std::vector<schema_entry> entries;
    for (;;) {
        auto row = listed.value().step();
        if (!row) return row.failure();
        if (!row.value()) break;
        entries.push_back(
            {std::string(listed.value().column_text(0)), std::string(listed.value().column_text(1)),
             std::string(listed.value().column_text(2)), std::string(listed.value().column_text(3))});
    }
    return entries;
}

// Runs the real migrations on a scratch database in memory, so the expected schema needs no second
// description to be kept in step with the texts.
result<std::vector<schema_entry>> migrated_schema() {
    auto scratch = connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
    if (!scratch) return scratch.failure();
    if (auto migrated = migrate(scratch.value()); !migrated) return migrated.failure();
    return schema_of(scratch.value());
}

status migrate(connection& db) {
    // Must come before the table is created: afterwards the check would find the bookkeeping table
    // and pass a workspace that had lost it.
    if (auto present = check_bookkeeping_present(db); !present) return present;
    if (auto created = db.exec(create_bookkeeping); !created) return created.failure();

    // `apply` writes only TRUE, so a FALSE row was not left by it. The lowest such version is
    // named in the refusal.
    auto partial =
        db.prepare("SELECT version FROM _sqlx_migrations WHERE success = FALSE ORDER BY version LIMIT 1");
    if (!partial) return partial.failure();
    auto dirty = partial.value().step();
    if (!dirty) return dirty.failure();
    if (dirty.value()) {
        return refusal("migration " + std::to_string(partial.value().column_int64(0)) +
                       " was left partially applied; the workspace database needs repair");
    }

    // The whole recorded history is checked before the first missing migration runs, so a refusal
    // here comes before any of them has changed the schema.
    auto applied = applied_migrations(db);
    if (!applied) return applied.failure();
    // With 1 and 2 recorded, this skips both and runs 3, then 4. If 4 fails, 3 stays committed and
    // the next call starts at 4.
    for (const auto& m : migrations) {
        if (applied.value().contains(m.version)) continue;
        if (auto done = apply(db, m); !done) return done;
    }
    return success();
}

}  // namespace tandura::sql
