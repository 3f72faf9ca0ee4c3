// Running one page statement on a connection: parameter binding and result rows written as JSON text.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "common/sqlite.hpp"
#include "lib/facilities/sql/statement_budget.hpp"

namespace tandura::sql {

// Values bind to $1…$n (or ?, ?NNN) by position: strings as TEXT, integers as INTEGER, reals as REAL, null as
// NULL, booleans as the integers 0/1, arrays and objects as their JSON text.

// Each statement runs within `limits`; past them it fails with code `limit` (and is rolled back).

// Answers `[rows_affected, last_insert_id]`.
result<std::string> execute_statement(connection& db, std::string_view query, const nlohmann::json& values,
                                      const statement_limits& limits = {});

// Answers an array of row objects keyed by column name (a repeated name keeps its last column): TEXT as
// strings (invalid UTF-8 replaced by U+FFFD), INTEGER and REAL as numbers (not-finite as null), NULL as null,
// BLOB as an array of byte values.
result<std::string> select_rows(connection& db, std::string_view query, const nlohmann::json& values,
                                const statement_limits& limits = {});

}  // namespace tandura::sql
