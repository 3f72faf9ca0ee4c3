// The SQL facility's statement checks and value binding on arbitrary statements and values: no crash, no
// undefined behaviour, no transaction left open after a command, and rows always written as valid JSON.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/sqlite.hpp"
#include "lib/facilities/sql/connection_guard.hpp"
#include "lib/facilities/sql/statements.hpp"

using namespace tandura;

namespace {

constexpr const char* schema =
    "CREATE TABLE candidates (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, parent_a TEXT "
    "NOT NULL, parent_b TEXT NOT NULL, notes TEXT NOT NULL DEFAULT '', analysis_json TEXT);"
    "INSERT INTO candidates (id, name, parent_a, parent_b) VALUES ('c1', 'Alpha', 'A', 'B');";

// The facility's own budget, made small: a statement the fuzzer wrote may loop for ever (a recursive CTE)
// or grow without bound, and each input must end quickly.
constexpr sql::statement_limits limits{2'000'000, 10'000, std::size_t{1} << 20, 1 << 20};

sql::connection& workspace() {
    static sql::connection db = [] {
        auto opened = sql::connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!opened || !opened.value().exec(schema) || !sql::guard_connection(opened.value())) std::abort();
        sqlite3_limit(opened.value().handle(), SQLITE_LIMIT_LENGTH, limits.max_value_bytes);
        return std::move(opened.value());
    }();
    return db;
}

}  // namespace

// Input: a first byte choosing execute or select, the SQL text up to the first line feed, then the values as
// JSON text (anything that does not parse binds as an empty list).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool writes = (data[0] & 1) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto split = rest.find('\n');
    const std::string_view query = rest.substr(0, split);
    const std::string_view values_text = split == std::string_view::npos ? "" : rest.substr(split + 1);
    nlohmann::json values = nlohmann::json::parse(values_text, nullptr, false);
    if (values.is_discarded()) values = nlohmann::json::array();

    sql::connection& db = workspace();
    auto produced = writes ? sql::execute_statement(db, query, values, limits)
                           : sql::select_rows(db, query, values, limits);
    if (sqlite3_get_autocommit(db.handle()) == 0) std::abort();
    if (produced && !nlohmann::json::accept(produced.value())) std::abort();
    return 0;
}
