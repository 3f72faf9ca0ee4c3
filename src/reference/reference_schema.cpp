// The reference database's required shape, checked before reading, and the errors that name table and column.
#include "reference/reference_schema.hpp"

#include <array>
#include <vector>

#include "common/json_text.hpp"

namespace tandura::reference {
namespace {

// Guards the reading of the reference database. check_tables confirms that the needed tables and
// columns exist, limit_reading ties a connection to a budget of time and cancellation, and the
// column functions check each value's type as it is fetched. When a step fails, step_failure uses
// the same connection and budget to tell a stop from a timeout or a database error. Errors built
// here share the code "reference" and one message prefix.
struct required_table {
    std::string_view name;
    std::vector<std::string_view> columns;
};

// Only names are required; further tables and columns are allowed.
const std::array<required_table, 4>& required_tables() {
    static const std::array<required_table, 4> tables = {{
        {"lines", {"line_id", "has_genotype", "observation_count"}},
        {"pedigree", {"line_id", "parent_1", "parent_2"}},
        {"line_trait_summary", {"line_id", "trait", "mean_value", "units", "observation_count"}},
        {"dataset_summary", {"key", "value"}},
    }};
    return tables;
}

// Called by SQLite every few thousand instructions; non-zero stops the statement with SQLITE_INTERRUPT.
int over_budget(void* data) {
    const auto* budget = static_cast<const read_budget*>(data);
    // Relaxed order is enough, as the flag carries no other data with it. A null cancel leaves the
    // deadline as the sole limit.
    if (budget->cancel != nullptr && budget->cancel->load(std::memory_order_relaxed)) return 1;
    return std::chrono::steady_clock::now() > budget->deadline ? 1 : 0;
}

error wrong_type(column_ref where, std::string_view expected) {
    return column_failure(where, "expected " + std::string(expected));
}

}  // namespace

error reader_failure(std::string message) {
    return {"reference", "reference database: " + std::move(message)};
}

// Gives, for example, "reference database: table lines: column line_id: expected text".
error column_failure(column_ref where, std::string problem) {
    return reader_failure("table " + std::string(where.table) + ": column " + std::string(where.column) +
                          ": " + std::move(problem));
}

status check_tables(sql::connection& db) {
    // NOCASE because SQLite itself ignores case in table and column names, so "Lines" satisfies
    // "lines".
    auto kind = db.prepare("SELECT type FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
    if (!kind) return reader_failure(kind.failure().message);
    auto listed = db.prepare("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE");
    if (!listed) return reader_failure(listed.failure().message);
    for (const auto& table : required_tables()) {
        const std::string name(table.name);
        // SQLite refuses to bind on a statement that has been stepped and not reset, so the reset
        // comes first in every round.
        sqlite3_reset(kind.value().handle());
        if (auto bound = kind.value().bind_text(1, table.name); !bound)
            return reader_failure(bound.failure().message);
        auto found = kind.value().step();
        if (!found) return reader_failure(found.failure().message);
        if (!found.value()) return reader_failure("table " + name + " is missing");
        const std::string type(kind.value().column_text(0));
        if (type != "table") return reader_failure("table " + name + " is a " + type + ", not a table");
        for (const auto column : table.columns) {
            sqlite3_reset(listed.value().handle());
            if (auto bound = listed.value().bind_text(1, table.name); !bound) {
                return reader_failure(bound.failure().message);
            }
            if (auto bound = listed.value().bind_text(2, column); !bound) {
                return reader_failure(bound.failure().message);
            }
            auto present = listed.value().step();
            if (!present) return reader_failure(present.failure().message);
            if (!present.value()) return column_failure({table.name, column}, "missing");
        }
    }
    return success();
}

// The handler keeps a pointer to `budget`, which must outlive every statement run on this
// connection. A connection has one such handler, so a second call replaces the first.
void limit_reading(sql::connection& db, read_budget& budget) {
    sqlite3_progress_handler(db.handle(), 10000, over_budget, &budget);
}

// Call it right after the failed step: the error code belongs to the connection, and later calls
// on it may overwrite it.
error step_failure(sql::connection& db, const read_budget& budget, const error& cause) {
    // A stopped statement reports SQLITE_INTERRUPT; anything else is the database's own message.
    if ((sqlite3_extended_errcode(db.handle()) & 0xFF) != SQLITE_INTERRUPT) {
        // A cause with this code already has the prefix, so it isn't wrapped twice.
        return cause.code == "reference" ? cause : reader_failure(cause.message);
    }
    // Tested before the timeout, so a cancelled read says so even when its deadline has passed
    // too.
    if (budget.cancel != nullptr && budget.cancel->load()) return reader_failure("reading was stopped");
    const auto ms = budget.allowed.count();
    // 5000 gives "5 s", 1500 gives "1500 ms".
    const std::string allowed =
        ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    return reader_failure("reading took longer than " + allowed + " and was stopped");
}

// The view points into the row, so copy it before the statement is stepped or reset. Numbers are
// refused, not converted.
result<std::string_view> text_column(const sql::statement& row, int index, column_ref where) {
    const int type = row.column_type(index);
    if (type != SQLITE_TEXT) return wrong_type(where, "text");
    const std::string_view text = row.column_text(index);
    if (const auto bad = json_text::find_invalid_utf8(text)) {
        return column_failure(where, "invalid UTF-8 at byte " + std::to_string(*bad));
    }
    return text;
}

// A null pointer means SQL NULL and leaves `text` untouched. Otherwise take the length from
// `text`, as the value may contain zero bytes.
result<const char*> optional_text_column(const sql::statement& row, int index, column_ref where,
                                         std::string_view& text) {
    if (row.column_type(index) == SQLITE_NULL) return static_cast<const char*>(nullptr);
    if (row.column_type(index) != SQLITE_TEXT) return wrong_type(where, "text or null");
    auto value = text_column(row, index, where);
    if (!value) return value.failure();
    text = value.value();
    return text.data();
}

// SQLite types each value, not the column, so every row is checked; NULL and reals such as 3.0 are
// refused.
result<std::int64_t> integer_column(const sql::statement& row, int index, column_ref where) {
    if (row.column_type(index) != SQLITE_INTEGER) return wrong_type(where, "an integer");
    return row.column_int64(index);
}

}  // namespace tandura::reference
