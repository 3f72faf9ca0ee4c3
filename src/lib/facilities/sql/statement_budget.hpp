// How much one page statement may do and answer, and the stop that shut-down puts to running statements.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/result.hpp"
#include "common/sqlite.hpp"

namespace tandura::sql {

// Far above anything the interface asks (its largest answer, every candidate with its analysis, is a few
// kilobytes a row), and far below what would hold the writer for long or swell the host's memory.
struct statement_limits {
    std::int64_t max_steps = 100'000'000;                  // SQLite instructions: about a second
    std::size_t max_rows = 250'000;                        // rows in one select's answer
    std::size_t max_answer_bytes = std::size_t{32} << 20;  // the answer's JSON text
    int max_value_bytes = 16 << 20;                        // one TEXT or BLOB value, anywhere in a statement
};

// While alive, stops the connection's statements once they have run `limits.max_steps` instructions, or
// once shut-down's grace has passed. One per statement, on the thread that runs it.
class work_budget {
public:
    work_budget(connection& db, const statement_limits& limits);
    work_budget(const work_budget&) = delete;
    work_budget& operator=(const work_budget&) = delete;
    work_budget(work_budget&&) = delete;
    work_budget& operator=(work_budget&&) = delete;
    ~work_budget();

    // Why the statement was stopped (code `limit` or `stopped`), when this budget stopped it.
    [[nodiscard]] std::optional<error> stopped() const;

private:
    static int on_progress(void* self);

    sqlite3* m_db;
    std::int64_t m_calls_left;
    enum class reason { none, work, shut_down } m_reason = reason::none;
};

// From now on, statements still running `grace` later are stopped (each within a few thousand
// instructions): what was already sent may finish, a runaway may not hold up the end.
void stop_statements_after(std::chrono::milliseconds grace);

// Whether shut-down has asked running statements to stop: long upkeep not yet begun should not begin.
[[nodiscard]] bool statements_stopping();

// Statements run to their own limits again (a new start of the facility).
void allow_statements();

}  // namespace tandura::sql
