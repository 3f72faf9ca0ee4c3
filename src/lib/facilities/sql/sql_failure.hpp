// How a `plugin:sql|*` command fails: a machine code the interface can act on, and SQLite's or our text.
#pragma once

#include <string>
#include <string_view>

#include <sqlite3.h>

#include "common/result.hpp"

namespace tandura::sql {

// The page receives every failure as {"code": "...", "message": "..."}. The interface maps
// `unique_violation` on the candidates' name to its name-conflict message; the others it shows as text.
namespace failure_code {
inline constexpr std::string_view unique_violation =
    "unique_violation";                                       // a UNIQUE constraint (a taken name)
inline constexpr std::string_view constraint = "constraint";  // any other constraint
inline constexpr std::string_view refused =
    "refused";                                    // not allowed here: PRAGMA, ATTACH, NUL, two statements…
inline constexpr std::string_view busy = "busy";  // the database stayed locked past the timeout
inline constexpr std::string_view argument = "argument";  // the command's arguments, not its SQL
inline constexpr std::string_view limit =
    "limit";  // past what one command may do or answer (statement_budget.hpp)
inline constexpr std::string_view stopped = "stopped";  // ended by shut-down while it ran
inline constexpr std::string_view sql = "sql";          // anything else SQLite reports
}  // namespace failure_code

inline error failure(std::string_view code, std::string message) {
    return {std::string(code), std::move(message)};
}

// The failure SQLite just reported on `db`, by its extended result code. Call it before anything else runs
// on the connection (a rollback would replace the code).
error last_failure(sqlite3* db);

}  // namespace tandura::sql
