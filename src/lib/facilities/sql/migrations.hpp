// The workspace schema's migrations and the bookkeeping that applies each exactly once and refuses altered
// history.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "common/sqlite.hpp"

namespace tandura::sql {

struct migration {
    std::int64_t version;
    std::string_view description;
    std::string_view statement;  // digested byte for byte: never reformat these texts
};

// Versions 1 to 4, in ascending order.
std::span<const migration> workspace_migrations();

// SHA-384 of `bytes`, 48 bytes.
std::string sha384(std::string_view bytes);

// Name of the bookkeeping table, shared with workspaces written by earlier builds.
inline constexpr const char* migrations_table = "_sqlx_migrations";

// One table, index, view or trigger of a database's schema.
struct schema_entry {
    std::string type, name, table, sql;
    auto operator<=>(const schema_entry&) const = default;
};

// Every entry of `db`'s schema, by type and name. The bookkeeping table is described by its columns rather
// than its text, which earlier builds laid out differently; SQLite's own statistics tables are left out.
result<std::vector<schema_entry>> schema_of(connection& db);

// The schema the migrations make of an empty file.
result<std::vector<schema_entry>> migrated_schema();

// Creates the bookkeeping table, refuses partial, unknown or altered migrations, then applies each missing
// one in its own transaction. On failure the file is left as the failing step left it.
status migrate(connection& db);

}  // namespace tandura::sql
