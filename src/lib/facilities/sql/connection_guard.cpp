// The SQLite authorizer and connection settings that keep page statements inside the workspace file.
#include "lib/facilities/sql/connection_guard.hpp"

#include "lib/facilities/sql/statement_budget.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace tandura::sql {
namespace {

// Each connection is used by one thread only, and the authorizer runs on it while the statement is
// prepared or stepped: the reason can wait here until the statement's failure is reported.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
thread_local std::string t_denial;

// Pragmas that report and never change anything, whatever argument they are given.
constexpr std::array<std::string_view, 8> k_reporting_pragmas = {
    "foreign_key_list", "index_info",  "index_list", "index_xinfo",
    "integrity_check",  "quick_check", "table_info", "table_xinfo",
};
// Pragmas that read a setting when given no value; with a value they would change it.
constexpr std::array<std::string_view, 6> k_setting_pragmas = {
    "data_version", "freelist_count", "journal_mode", "page_count", "schema_version", "user_version",
};

// Functions that hand out or take the address of code inside the process: a page that could call them could
// read the host's memory layout or make SQLite jump where it likes. load_extension runs a library's code.
constexpr std::array<std::string_view, 3> k_refused_functions = {"fts3_tokenizer", "fts5", "load_extension"};

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, const char* name) {
    return name != nullptr && std::find(names.begin(), names.end(), std::string_view(name)) != names.end();
}

int deny(std::string reason) {
    t_denial = std::move(reason);
    return SQLITE_DENY;
}

int authorize(void* /*context*/, int action, const char* first, const char* second, const char* /*database*/,
              const char* /*trigger_or_view*/) {
    switch (action) {
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            return deny("ATTACH, DETACH and VACUUM are not allowed on the workspace database");
        case SQLITE_PRAGMA: {
            const std::string name = first != nullptr ? first : "";
            if (listed(k_reporting_pragmas, first)) return SQLITE_OK;
            if (listed(k_setting_pragmas, first) && second == nullptr) return SQLITE_OK;
            return deny("PRAGMA " + name + " is not allowed on the workspace database");
        }
        case SQLITE_FUNCTION: {
            if (second == nullptr) return SQLITE_OK;
            for (const std::string_view refused : k_refused_functions) {
                if (same_name(refused, second)) {
                    return deny(std::string(refused) + " is not allowed on the workspace database");
                }
            }
            return SQLITE_OK;
        }
        default:
            return SQLITE_OK;
    }
}

}  // namespace

status guard_connection(connection& db) {
    sqlite3* handle = db.handle();
    int code = sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    if (code != SQLITE_OK) return sqlite_error(handle, code);
    code = sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (code != SQLITE_OK) return sqlite_error(handle, code);
    // Debian's SQLite lets fts3_tokenizer() install a tokenizer from an address; the authorizer refuses the
    // function too.
    code = sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    if (code != SQLITE_OK) return sqlite_error(handle, code);
    // A second barrier: VACUUM and ATTACH both need a slot for another database.
    sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
    // No value a statement makes or reads may be larger than this (randomblob(1e9) fails at once).
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, statement_limits{}.max_value_bytes);
    code = sqlite3_set_authorizer(handle, authorize, nullptr);
    if (code != SQLITE_OK) return sqlite_error(handle, code);
    return success();
}

std::string take_denial() {
    return std::exchange(t_denial, std::string());
}

}  // namespace tandura::sql
