// Sorting SQLite's failures into the codes the page can act on.
#include "lib/facilities/sql/sql_failure.hpp"

#include "lib/facilities/sql/connection_guard.hpp"

namespace tandura::sql {

error last_failure(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    const char* text = sqlite3_errmsg(db);
    std::string message = text != nullptr ? text : "unknown SQLite error";
    // A denied function fails as a plain error, so the authorizer's reason decides, not the code.
    if (std::string reason = take_denial(); !reason.empty()) {
        return failure(failure_code::refused, std::move(reason));
    }
    switch (code & 0xFF) {
        case SQLITE_CONSTRAINT:
            return failure(
                code == SQLITE_CONSTRAINT_UNIQUE ? failure_code::unique_violation : failure_code::constraint,
                std::move(message));
        case SQLITE_AUTH:
        case SQLITE_READONLY:
            return failure(failure_code::refused, std::move(message));
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return failure(failure_code::busy, std::move(message));
        case SQLITE_TOOBIG:
        case SQLITE_RANGE:
        case SQLITE_MISMATCH:
            return failure(failure_code::argument, std::move(message));
        default:
            return failure(failure_code::sql, std::move(message));
    }
}

}  // namespace tandura::sql
