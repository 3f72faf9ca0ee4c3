// RAII SQLite wrappers shared by the workspace database, the reference reader, the simulator and the trainer.
#include "common/sqlite.hpp"

#include <utility>

namespace tandura::sql {

namespace {

// Turns the plain result codes of the bind, exec and timeout calls into a status. Only SQLITE_OK
// counts as success here, so SQLITE_ROW and SQLITE_DONE must go through step() instead.
status checked(sqlite3* db, int code) {
    if (code != SQLITE_OK) return sqlite_error(db, code);
    return success();
}

}  // namespace

// Call it straight after the failing call: the connection remembers only its latest error, so
// another SQLite call in between could change the text. With a null `db`, the message comes from
// `code` alone.
error sqlite_error(sqlite3* db, int code) {
    // The connection's message names the table or constraint; the generic text is the fallback.
    const char* message =
        db != nullptr && sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return {"sql", message != nullptr ? message : "unknown SQLite error"};
}

// Leaves the source with null handles. Its destructor then finalizes nothing, because
// sqlite3_finalize ignores null.
statement::statement(statement&& other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)), m_db(std::exchange(other.m_db, nullptr)) {}

statement& statement::operator=(statement&& other) noexcept {
    if (this != &other) {
        // The statement held so far must be finalized before its handle is overwritten, or it
        // would leak and keep its connection from closing.
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

statement::~statement() {
    sqlite3_finalize(m_stmt);
}

// The two good outcomes are kept apart from failure: callers must test the result itself first,
// then its value. A finished statement is a successful `false`, not an error.
result<bool> statement::step() {
    const int code = sqlite3_step(m_stmt);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    return sqlite_error(m_db, code);
}

status statement::run() {
    for (;;) {
        auto row = step();
        // `!row` means the step failed, while `!row.value()` below means there are no more rows.
        // Swapping the two tests would read a value that a failed result does not hold.
        if (!row) return row.failure();
        if (!row.value()) return success();
    }
}

status statement::reset() {
    // sqlite3_reset repeats the last step's error, which that step has already reported.
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps the old bindings, so they are cleared separately; otherwise a parameter
    // left unbound in the next run would reuse its previous value.
    return checked(m_db, sqlite3_clear_bindings(m_stmt));
}

status statement::bind_int64(int index, std::int64_t value) {
    return checked(m_db, sqlite3_bind_int64(m_stmt, index, value));
}

status statement::bind_double(int index, double value) {
    return checked(m_db, sqlite3_bind_double(m_stmt, index, value));
}

status statement::bind_null(int index) {
    return checked(m_db, sqlite3_bind_null(m_stmt, index));
}

status statement::bind_text(int index, std::string_view value) {
    return checked(
        m_db, sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's buffer may go away as soon as
// this returns.
status statement::bind_blob(int index, const void* data, int size) {
    return checked(m_db, sqlite3_bind_blob(m_stmt, index, data, size, SQLITE_TRANSIENT));
}

std::string_view statement::column_text(int index) const noexcept {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    // SQL NULL gives an empty view, the same as empty text; use column_type, before reading the
    // text, where the difference matters.
    if (text == nullptr) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, index))};
}

std::string_view statement::column_blob(int index) const noexcept {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, index));
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both end up
    // here.
    if (data == nullptr) return {};
    return {data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, index))};
}

connection::connection(connection&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

connection& connection::operator=(connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

connection::~connection() {
    // Unlike sqlite3_close, the v2 call accepts statements that are still open: SQLite frees the
    // connection once the last of them is finalized, so destruction order does not matter.
    sqlite3_close_v2(m_db);
}

result<connection> connection::open(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (code != SQLITE_OK) {
        // The message is read before the handle is closed, since it belongs to that handle. SQLite
        // usually hands one back even when opening fails, and it must still be closed.
        error failure = sqlite_error(db, code);
        sqlite3_close_v2(db);
        return failure;
    }
    sqlite3_extended_result_codes(db, 1);
    return connection(db);
}

status connection::close() {
    // Makes a second close, or closing a default-constructed connection, a success.
    if (m_db == nullptr) return success();
    const int code = sqlite3_close(m_db);
    // Refused while statements are open: the handle stays valid and the destructor retries.
    if (code != SQLITE_OK) return sqlite_error(m_db, code);
    m_db = nullptr;
    return success();
}

status connection::exec(const char* sql) {
    return checked(m_db, sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

status connection::busy_timeout(int milliseconds) {
    return checked(m_db, sqlite3_busy_timeout(m_db, milliseconds));
}

// The text need not end in a zero byte, because its length is passed along. Text holding only
// spaces or a comment compiles to no statement and still succeeds, so callers looping over `tail`
// should check empty().
result<statement> connection::prepare(std::string_view sql, std::string_view* tail) {
    sqlite3_stmt* stmt = nullptr;
    const char* rest = nullptr;
    const int code = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, &rest);
    if (code != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return sqlite_error(m_db, code);
    }
    if (tail != nullptr) {
        *tail =
            rest != nullptr ? sql.substr(static_cast<std::size_t>(rest - sql.data())) : std::string_view{};
    }
    return statement(stmt, m_db);
}

// IMMEDIATE takes the write lock at the start, so a competing writer shows up here rather than at
// the first write. The transaction keeps a pointer to `db`, which must stay at the same address
// and outlive it.
result<transaction> transaction::begin(connection& db) {
    if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) return begun.failure();
    return transaction(db);
}

// Clearing the source's flag leaves one object responsible for the rollback.
transaction::transaction(transaction&& other) noexcept
    : m_db(other.m_db), m_open(std::exchange(other.m_open, false)) {}

transaction::~transaction() {
    if (m_open) sqlite3_exec(m_db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

status transaction::commit() {
    auto committed = m_db->exec("COMMIT");
    // After a failed COMMIT the flag stays set, so the caller may try again and the destructor
    // still rolls back if no attempt succeeds.
    if (committed) m_open = false;
    return committed;
}

}  // namespace tandura::sql
