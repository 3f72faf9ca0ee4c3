// What the reader requires of the reference database, and the typed errors that say where a file falls short.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "common/sqlite.hpp"

namespace tandura::reference {

// A column as the page's error names it: "table lines: column line_id".
struct column_ref {
    std::string_view table;
    std::string_view column;
};

// Every failure reads "reference database: …".
error reader_failure(std::string message);
// "reference database: table lines: column line_id: expected text".
error column_failure(column_ref where, std::string problem);

// The four tables are tables (not views, which could compute anything) and have the columns the queries
// read.
status check_tables(sql::connection& db);

// Stops a read that runs past `deadline` or once `cancel` is set: a view or trigger cannot hold a reader
// thread forever. What a stopped step reports is turned into words by `step_failure`.
struct read_budget {
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds allowed;
    const std::atomic<bool>* cancel = nullptr;
};
void limit_reading(sql::connection& db, read_budget& budget);
error step_failure(sql::connection& db, const read_budget& budget, const error& cause);

// Typed column access: text must be valid UTF-8; nothing is converted.
result<std::string_view> text_column(const sql::statement& row, int index, column_ref where);
// Nothing (a null pointer) when the column is null.
result<const char*> optional_text_column(const sql::statement& row, int index, column_ref where,
                                         std::string_view& text);
result<std::int64_t> integer_column(const sql::statement& row, int index, column_ref where);

}  // namespace tandura::reference
