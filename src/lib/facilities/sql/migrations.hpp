// The workspace schema's migrations and the bookkeeping that applies each exactly once and refuses altered
// history.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

// Creates the bookkeeping table, refuses partial, unknown or altered migrations, then applies each missing
// one in its own transaction. On failure the file is left as the failing step left it.
status migrate(connection& db);

}  // namespace tandura::sql
