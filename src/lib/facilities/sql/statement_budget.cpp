// The progress handler that bounds a statement's work and lets shut-down end a runaway one.
#include "lib/facilities/sql/statement_budget.hpp"

#include <atomic>
#include <string>

#include "lib/facilities/sql/sql_failure.hpp"

namespace tandura::sql {
namespace {

// SQLite calls the handler every this many instructions: often enough to stop within a millisecond or so,
// rarely enough to cost nothing measurable.
constexpr int k_instructions_per_call = 1000;

// Steady-clock nanoseconds after which running statements stop; 0 while the facility runs.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<std::int64_t> g_stop_at{0};

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

work_budget::work_budget(connection& db, const statement_limits& limits)
    : m_db(db.handle()), m_calls_left(limits.max_steps / k_instructions_per_call) {
    sqlite3_progress_handler(m_db, k_instructions_per_call, &work_budget::on_progress, this);
}

work_budget::~work_budget() {
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

int work_budget::on_progress(void* self) {
    auto* budget = static_cast<work_budget*>(self);
    if (--budget->m_calls_left < 0) {
        budget->m_reason = reason::work;
        return 1;
    }
    const std::int64_t stop_at = g_stop_at.load(std::memory_order_relaxed);
    if (stop_at != 0 && now_ns() >= stop_at) {
        budget->m_reason = reason::shut_down;
        return 1;
    }
    return 0;
}

std::optional<error> work_budget::stopped() const {
    switch (m_reason) {
        case reason::work:
            return failure(failure_code::limit,
                           "the statement was stopped: it did more work than one workspace command may (a "
                           "query that never ends, or one over far too many rows)");
        case reason::shut_down:
            return failure(failure_code::stopped, "the statement was stopped because Tandura is closing");
        case reason::none:
            break;
    }
    return std::nullopt;
}

void stop_statements_after(std::chrono::milliseconds grace) {
    const auto at = now_ns() + std::chrono::duration_cast<std::chrono::nanoseconds>(grace).count();
    g_stop_at.store(at == 0 ? 1 : at, std::memory_order_relaxed);
}

bool statements_stopping() {
    return g_stop_at.load(std::memory_order_relaxed) != 0;
}

void allow_statements() {
    g_stop_at.store(0, std::memory_order_relaxed);
}

}  // namespace tandura::sql
