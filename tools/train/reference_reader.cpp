// Read-only SQLite queries over the reference database.
#include "reference_reader.hpp"

#include <sqlite3.h>

#include <cmath>
#include <memory>

namespace tandura::train {
namespace {

struct connection_closer {
    void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};
struct statement_finalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using connection = std::unique_ptr<sqlite3, connection_closer>;
using statement = std::unique_ptr<sqlite3_stmt, statement_finalizer>;

engine::failure sql_failure(sqlite3* db, const std::string& what) {
    return engine::failure{"sql", what + ": " + sqlite3_errmsg(db)};
}

std::string text(sqlite3_stmt* s, int column) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return bytes == nullptr ? std::string()
                            : std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
}

std::optional<std::string> optional_text(sqlite3_stmt* s, int column) {
    if (sqlite3_column_type(s, column) == SQLITE_NULL) return std::nullopt;
    return text(s, column);
}

// Runs `sql` and hands every row to `row`.
template <typename Row>
engine::status each_row(sqlite3* db, const char* sql, Row row) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return sql_failure(db, sql);
    const statement s(raw);
    for (;;) {
        const int step = sqlite3_step(raw);
        if (step == SQLITE_DONE) return engine::success();
        if (step != SQLITE_ROW) return sql_failure(db, sql);
        row(raw);
    }
}

}  // namespace

engine::result<training_inputs> read_reference(const std::string& path) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const connection db(raw);
    if (opened != SQLITE_OK) {
        return engine::failure{"sql",
                               "cannot open " + path + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory")};
    }

    training_inputs inputs;
    auto done =
        each_row(db.get(), "SELECT line_id, has_genotype FROM lines ORDER BY line_id", [&](sqlite3_stmt* s) {
            inputs.lines.push_back({text(s, 0), sqlite3_column_int64(s, 1) == 1});
        });
    if (!done) return done.error();
    done = each_row(db.get(), "SELECT line_id, parent_1, parent_2 FROM pedigree ORDER BY line_id",
                    [&](sqlite3_stmt* s) {
                        inputs.pedigree.push_back({text(s, 0), optional_text(s, 1), optional_text(s, 2)});
                    });
    if (!done) return done.error();
    done = each_row(db.get(),
                    "SELECT line_id, trait, mean_value FROM line_trait_summary WHERE mean_value IS NOT NULL "
                    "ORDER BY line_id, trait",
                    [&](sqlite3_stmt* s) {
                        const auto t = engine::model::trait_from_code(text(s, 1));
                        const double value = sqlite3_column_double(s, 2);
                        if (t && std::isfinite(value)) inputs.means.push_back({text(s, 0), *t, value});
                    });
    if (!done) return done.error();
    return inputs;
}

}  // namespace tandura::train
