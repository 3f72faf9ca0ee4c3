// What a page statement may do on a workspace connection: no other files, no extensions, no settings.
#pragma once

#include <string>

#include "common/result.hpp"
#include "common/sqlite.hpp"

namespace tandura::sql {

// Installs the authorizer and the defensive settings. Everything the host itself must run with other
// settings (journal mode, synchronous, migrations) runs before this. Denied: ATTACH, DETACH, VACUUM (it
// attaches a database), load_extension, the functions that take or give code addresses (fts3_tokenizer,
// fts5), and every PRAGMA but a few that only read; with DEFENSIVE on, the schema cannot be written behind
// SQLite's back either. No value may exceed statement_limits::max_value_bytes.
status guard_connection(connection& db);

// Why the authorizer last refused a statement on this thread ("" when it did not): SQLite itself only says
// "not authorized".
std::string take_denial();

}  // namespace tandura::sql
