// Move-only ownership of SQLite connections, statements and transactions; failures carry SQLite's message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "common/result.hpp"

namespace tandura::sql {

// The one place a result code becomes an error: the connection's message when it has one.
error sqlite_error(sqlite3* db, int code);

class statement {
public:
    statement() = default;
    statement(sqlite3_stmt* stmt, sqlite3* db) noexcept : m_stmt(stmt), m_db(db) {}
    statement(statement&& other) noexcept;
    statement& operator=(statement&& other) noexcept;
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;
    ~statement();

    [[nodiscard]] sqlite3_stmt* handle() const noexcept { return m_stmt; }
    [[nodiscard]] bool empty() const noexcept { return m_stmt == nullptr; }

    // true: a row is ready; false: the statement has finished.
    result<bool> step();
    status run();  // steps to the end, ignoring rows

    // Rewinds to run again with new bindings; every parameter becomes NULL.
    status reset();

    status bind_int64(int index, std::int64_t value);
    status bind_double(int index, double value);
    status bind_null(int index);
    status bind_text(int index, std::string_view value);  // copied by SQLite
    status bind_blob(int index, const void* data, int size);

    [[nodiscard]] int column_type(int index) const noexcept { return sqlite3_column_type(m_stmt, index); }
    [[nodiscard]] std::int64_t column_int64(int index) const noexcept {
        return sqlite3_column_int64(m_stmt, index);
    }
    [[nodiscard]] double column_double(int index) const noexcept {
        return sqlite3_column_double(m_stmt, index);
    }
    // Valid until the next step; read the text before its length, as SQLite asks.
    [[nodiscard]] std::string_view column_text(int index) const noexcept;
    [[nodiscard]] std::string_view column_blob(int index) const noexcept;

private:
    sqlite3_stmt* m_stmt = nullptr;
    sqlite3* m_db = nullptr;
};

class connection {
public:
    connection() = default;
    connection(connection&& other) noexcept;
    connection& operator=(connection&& other) noexcept;
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;
    ~connection();

    // `flags` as for sqlite3_open_v2; extended result codes are always switched on.
    static result<connection> open(const std::string& path, int flags);

    [[nodiscard]] sqlite3* handle() const noexcept { return m_db; }
    // Closes now and says whether SQLite could; the destructor closes too, but silently.
    status close();
    status exec(const char* sql);
    status busy_timeout(int milliseconds);
    // Compiles the first statement of `sql`; `tail` receives what follows it.
    result<statement> prepare(std::string_view sql, std::string_view* tail = nullptr);

private:
    explicit connection(sqlite3* db) noexcept : m_db(db) {}
    sqlite3* m_db = nullptr;
};

// BEGIN IMMEDIATE; rolls back unless commit() succeeded.
class transaction {
public:
    static result<transaction> begin(connection& db);
    transaction(transaction&& other) noexcept;
    transaction& operator=(transaction&&) = delete;
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;
    ~transaction();

    status commit();

private:
    explicit transaction(connection& db) noexcept : m_db(&db) {}
    connection* m_db;
    bool m_open = true;
};

}  // namespace tandura::sql
