// Binds a page's values to one statement, runs it, and writes what it produced.
#include "lib/facilities/sql/statements.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/json_text.hpp"
#include "lib/facilities/sql/connection_guard.hpp"
#include "lib/facilities/sql/sql_failure.hpp"

namespace tandura::sql {
namespace {

using nlohmann::json;

// The parameter number a placeholder names: anonymous "?" counts by position, "?NNN" and "$NNN" by their
// digits.
std::int64_t parameter_number(const char* name, int position) {
    // SQLite gives an anonymous "?" no name, so its index is its number. A result of 0 means the
    // placeholder cannot be matched to a position in the page's array, and prepare_bound refuses
    // it; ":name" and "@name" end that way.
    if (name == nullptr) return position;
    if (name[0] != '?' && name[0] != '$') return 0;
    std::int64_t number = 0;
    const char* p = name + 1;
    // A bare prefix carries no number to look up.
    if (*p == '\0') return 0;
    for (; *p != '\0'; ++p) {
        // The limit is tested before the multiplication, so the number cannot overflow: 1000000
        // may still take one digit and reach 10000009, and a further digit gives 0. "$12" goes
        // through 1 to 12, while "$1a" gives 0.
        if (*p < '0' || *p > '9' || number > 1000000) return 0;
        number = number * 10 + (*p - '0');
    }
    return number;
}

// Answers SQLite's result code, which prepare_bound compares with SQLITE_OK. `index` is SQLite's
// own parameter index, which can differ from the number written in the placeholder.
int bind_value(sqlite3_stmt* stmt, int index, const json& value) {
    switch (value.type()) {
        case json::value_t::null:
        case json::value_t::discarded:
            return sqlite3_bind_null(stmt, index);
        case json::value_t::boolean:
            return sqlite3_bind_int64(stmt, index, value.get<bool>() ? 1 : 0);
        case json::value_t::number_integer:
            return sqlite3_bind_int64(stmt, index, value.get<std::int64_t>());
        // SQLite integers are signed 64-bit. Up to 9223372036854775807 the value binds exactly;
        // one more, 9223372036854775808, binds as a REAL, where large neighbours can round to the
        // same number.
        case json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return sqlite3_bind_int64(stmt, index, static_cast<std::int64_t>(number));
            }
            return sqlite3_bind_double(stmt, index, static_cast<double>(number));
        }
        case json::value_t::number_float:
            return sqlite3_bind_double(stmt, index, value.get<double>());
        case json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            // The length is passed explicitly, so a NUL inside a value does not cut it short.
            return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        case json::value_t::binary: {
            const auto& bytes = value.get_binary();
            return sqlite3_bind_blob64(stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        }
        case json::value_t::array:
        case json::value_t::object: {
            // This text dies when the function returns, before the statement runs, so
            // SQLITE_TRANSIENT is required here: it makes SQLite take its own copy during the
            // call.
            std::string text;
            json_text::append_value(text, value);
            return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
    }
    // Each listed type returns above; a type added to the switch without a return would end here
    // with a code that is not SQLITE_OK.
    return SQLITE_MISUSE;
}

// One statement, compiled and bound; an empty statement when the query holds none.
result<statement> prepare_bound(connection& db, std::string_view query, const json& values) {
    // SQLite stops reading at a NUL: what follows it would be dropped without a word.
    if (query.find('\0') != std::string_view::npos) {
        return failure(failure_code::refused, "the SQL text contains a NUL character");
    }
    (void)take_denial();  // a reason left by an earlier statement is not this one's
    std::string_view tail;
    auto prepared = db.prepare(query, &tail);
    if (!prepared) return last_failure(db.handle());
    statement& stmt = prepared.value();

    // A second statement would be silently ignored by SQLite: refuse it instead.
    if (!tail.empty()) {
        // The rest is compiled, never run, to learn whether it holds a statement. "SELECT 1; --
        // done" passes because a comment compiles to an empty statement; "SELECT 1; SELECT 2" is
        // refused, and so is a rest that does not compile.
        auto rest = db.prepare(tail);
        if (!rest || !rest.value().empty()) {
            return failure(failure_code::refused, "a command may carry only one SQL statement");
        }
    }
    // A query of only blanks or comments leaves before `values` is looked at; both callers test
    // for empty() and do not run it.
    if (stmt.empty()) return prepared;

    if (!values.is_array()) return failure(failure_code::argument, "`values` must be an array");
    // This is the largest parameter index, not a count of distinct placeholders. A lone "?5" gives
    // 5, and the unnamed indexes 1 to 4 are taken by position.
    const int count = sqlite3_bind_parameter_count(stmt.handle());
    std::int64_t highest = 0;
    for (int index = 1; index <= count; ++index) {
        const char* name = sqlite3_bind_parameter_name(stmt.handle(), index);
        // SQLite numbers "$" names in order of appearance, so the digits decide which value is
        // used. In "$2, $1" index 1 is named "$2" and takes values[1], and index 2 takes
        // values[0].
        const std::int64_t number = parameter_number(name, index);
        // The name is not null in this branch: an unnamed parameter has its index as number, which
        // is at least 1.
        if (number <= 0) {
            return failure(failure_code::refused,
                           std::string("unsupported parameter ") + name + ": use $1, $2, ...");
        }
        highest = std::max(highest, number);
        // The highest number is raised before this skip, so a number past the end of the array is
        // not read but still fails the check after the loop.
        if (static_cast<std::size_t>(number) > values.size()) continue;  // reported below
        const int code = bind_value(stmt.handle(), index, values[static_cast<std::size_t>(number - 1)]);
        if (code != SQLITE_OK) return last_failure(db.handle());
    }
    // The highest number must equal the array's length, so surplus values are refused as well. A
    // statement using only "$1" and "$3" takes three values; with two it fails as "takes 3 values
    // but 2 were given".
    if (static_cast<std::size_t>(highest) != values.size()) {
        return failure(failure_code::argument, "the statement takes " + std::to_string(highest) +
                                                   " values but " + std::to_string(values.size()) +
                                                   " were given");
    }
    return prepared;
}

// Commands are independent: a transaction left open would hold the write lock and leave answered writes
// uncommitted, so it is rolled back and the command refused.
status close_open_transaction(connection& db) {
    // Autocommit is on (not 0) exactly when no explicit transaction is open.
    if (sqlite3_get_autocommit(db.handle()) != 0) return success();
    sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    return failure(failure_code::refused,
                   "a transaction may not stay open between commands; it was rolled back");
}

// The stored type of this row's value picks the JSON form, not the column's declared type, so one
// column may differ from row to row. NULL falls to the default.
void append_column(std::string& out, const statement& stmt, int index) {
    switch (stmt.column_type(index)) {
        case SQLITE_INTEGER:
            json_text::append_integer(out, stmt.column_int64(index));
            return;
        case SQLITE_FLOAT:
            json_text::append_real(out, stmt.column_double(index));
            return;
        case SQLITE_TEXT:
            json_text::append_string_lossy(out, stmt.column_text(index));
            return;
        case SQLITE_BLOB:
            json_text::append_byte_array(out, stmt.column_blob(index));
            return;
        default:
            out += "null";
            return;
    }
}

// Each column's member name, written once as `"name":`; a name repeated later in the row keeps only its last
// column, and the earlier ones get an empty key (not written).
std::vector<std::string> member_keys(const statement& stmt) {
    const int columns = sqlite3_column_count(stmt.handle());
    std::vector<std::string> keys(static_cast<std::size_t>(columns));
    std::unordered_map<std::string, int> last;
    const auto name_of = [&](int i) {
        const char* name = sqlite3_column_name(stmt.handle(), i);
        return std::string(name != nullptr ? name : "");
    };
    // For columns id, name, id the map ends as id = 2 and name = 1, so the second pass leaves key
    // 0 empty and fills keys 1 and 2.
    for (int i = 0; i < columns; ++i) last[name_of(i)] = i;
    for (int i = 0; i < columns; ++i) {
        const std::string name = name_of(i);
        if (last[name] != i) continue;
        json_text::append_string_lossy(keys[static_cast<std::size_t>(i)], name);
        // The colon makes even a nameless column's key non-empty, so an empty key can only mean a
        // skipped column.
        keys[static_cast<std::size_t>(i)] += ':';
    }
    return keys;
}

// About what the current row adds to the answer, known before it is written: a text's bytes count once, a
// blob's four times (each byte is written as a number and a comma).
std::size_t row_size_before_writing(const statement& stmt, const std::vector<std::string>& keys) {
    std::size_t size = 2;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].empty()) continue;
        const int column = static_cast<int>(i);
        // Only for text and blobs: asked of a number, SQLite would turn it into text.
        const int type = stmt.column_type(column);
        const auto bytes = type == SQLITE_TEXT || type == SQLITE_BLOB
                               ? static_cast<std::size_t>(sqlite3_column_bytes(stmt.handle(), column))
                               : std::size_t{0};
        size += keys[i].size() + (type == SQLITE_BLOB ? 4 * bytes : bytes) + 1;
    }
    return size;
}

error answer_too_large(const statement_limits& limits) {
    const std::size_t bytes = limits.max_answer_bytes;
    constexpr std::size_t mebibyte = std::size_t{1} << 20;
    const std::string size =
        bytes % mebibyte == 0 ? std::to_string(bytes / mebibyte) + " MiB" : std::to_string(bytes) + " bytes";
    return failure(failure_code::limit,
                   "the answer would be larger than " + size + "; select fewer rows or columns");
}

// The current row as an object, its members in column order.
void append_row(std::string& out, const statement& stmt, const std::vector<std::string>& keys) {
    out += '{';
    // The first column may be one that is skipped, so the comma depends on what was written and
    // not on `i`.
    bool first_member = true;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].empty()) continue;
        if (!first_member) out += ',';
        first_member = false;
        out += keys[i];
        append_column(out, stmt, static_cast<int>(i));
    }
    out += '}';
}

// Why a statement failed while it ran: the budget's reason when it stopped it, else SQLite's.
error run_failure(connection& db, const work_budget& budget) {
    if (auto stopped = budget.stopped()) return *std::move(stopped);
    return last_failure(db.handle());
}

}  // namespace

result<std::string> execute_statement(connection& db, std::string_view query, const nlohmann::json& values,
                                      const statement_limits& limits) {
    const work_budget budget(db, limits);
    auto prepared = prepare_bound(db, query, values);
    if (!prepared) return prepared.failure();
    std::int64_t affected = 0;
    if (!prepared.value().empty()) {
        const auto before = sqlite3_total_changes64(db.handle());
        if (auto ran = prepared.value().run(); !ran) {
            error failed = run_failure(db, budget);
            prepared.value() = statement();
            (void)close_open_transaction(db);
            return failed;
        }
        prepared.value() = statement();
        // sqlite3_changes keeps the previous statement's count when this one changed nothing.
        if (sqlite3_total_changes64(db.handle()) != before) affected = sqlite3_changes64(db.handle());
    }
    if (auto closed = close_open_transaction(db); !closed) return closed.failure();
    std::string out = "[";
    json_text::append_integer(out, affected);
    out += ',';
    json_text::append_integer(out, sqlite3_last_insert_rowid(db.handle()));
    out += ']';
    return out;
}

result<std::string> select_rows(connection& db, std::string_view query, const nlohmann::json& values,
                                const statement_limits& limits) {
    const work_budget budget(db, limits);
    auto prepared = prepare_bound(db, query, values);
    if (!prepared) return prepared.failure();
    std::string out = "[";
    if (!prepared.value().empty()) {
        statement& stmt = prepared.value();
        if (sqlite3_stmt_readonly(stmt.handle()) == 0) {
            return failure(failure_code::refused, "select may only read; changes go through execute");
        }
        const std::vector<std::string> keys = member_keys(stmt);
        // A statement that stops early is finalised before the rollback, which could not run beside it.
        const auto abandon = [&](error why) {
            prepared.value() = statement();
            (void)close_open_transaction(db);
            return why;
        };
        std::size_t rows = 0;
        for (;;) {
            auto row = stmt.step();
            if (!row) return abandon(run_failure(db, budget));
            if (!row.value()) break;
            if (++rows > limits.max_rows) {
                return abandon(failure(failure_code::limit, "the answer would have more than " +
                                                                std::to_string(limits.max_rows) +
                                                                " rows; select fewer"));
            }
            // Checked before the row is written too, so one huge value is never copied into the answer.
            if (out.size() + row_size_before_writing(stmt, keys) > limits.max_answer_bytes) {
                return abandon(answer_too_large(limits));
            }
            if (rows > 1) out += ',';
            append_row(out, stmt, keys);
            if (out.size() + 1 > limits.max_answer_bytes) return abandon(answer_too_large(limits));
        }
        prepared.value() = statement();
    }
    if (auto closed = close_open_transaction(db); !closed) return closed.failure();
    out += ']';
    return out;
}

}  // namespace tandura::sql
