// Output writers; each writes beside the target and renames, so a failed run never leaves a half file.
#include "outputs.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace tandura::simulate {
namespace {

struct connection_closer {
    void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
};
struct statement_finalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using connection = std::unique_ptr<sqlite3, connection_closer>;
using statement = std::unique_ptr<sqlite3_stmt, statement_finalizer>;

tools::error sql_error(sqlite3* db, const std::string& doing) {
    return tools::error{"sql", doing + ": " + sqlite3_errmsg(db)};
}

tools::status exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return sql_error(db, sql);
    return tools::unit{};
}

tools::result<statement> prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return sql_error(db, sql);
    return statement(raw);
}

void bind_text(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void bind_optional_text(sqlite3_stmt* s, int index, const std::optional<std::string>& text) {
    if (text)
        bind_text(s, index, *text);
    else
        sqlite3_bind_null(s, index);
}

tools::status step(sqlite3* db, sqlite3_stmt* s) {
    if (sqlite3_step(s) != SQLITE_DONE) return sql_error(db, "insert");
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return tools::unit{};
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

tools::status move_into_place(const std::string& temporary, const std::string& path) {
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return tools::error{"io", path + ": cannot move the finished file into place"};
    }
    return tools::unit{};
}

tools::status fill_database(sqlite3* db, const simulated_dataset& dataset) {
    for (const char* sql : {
             "PRAGMA journal_mode=DELETE",
             // The file is renamed into place only after a clean close, so syncing each page buys nothing.
             "PRAGMA synchronous=OFF",
             "BEGIN",
             "CREATE TABLE lines(line_id TEXT NOT NULL PRIMARY KEY, has_genotype INTEGER NOT NULL, "
             "observation_count INTEGER NOT NULL)",
             "CREATE TABLE pedigree(line_id TEXT PRIMARY KEY, parent_1 TEXT, parent_2 TEXT)",
             "CREATE TABLE line_trait_summary(line_id TEXT NOT NULL, trait TEXT NOT NULL, mean_value REAL, "
             "units TEXT NOT NULL, observation_count INTEGER NOT NULL, PRIMARY KEY(line_id, trait))",
             "CREATE TABLE dataset_summary(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
         }) {
        if (auto done = exec(db, sql); !done) return done;
    }

    auto lines = prepare(db, "INSERT INTO lines(line_id, has_genotype, observation_count) VALUES(?, ?, ?)");
    auto pedigree = prepare(db, "INSERT INTO pedigree(line_id, parent_1, parent_2) VALUES(?, ?, ?)");
    auto traits = prepare(db,
                          "INSERT INTO line_trait_summary(line_id, trait, mean_value, units, "
                          "observation_count) VALUES(?, ?, ?, ?, ?)");
    auto summary = prepare(db, "INSERT INTO dataset_summary(key, value) VALUES(?, ?)");
    for (const auto* prepared : {&lines, &pedigree, &traits, &summary})
        if (!*prepared) return prepared->failure();

    for (const auto& line : dataset.lines) {
        sqlite3_stmt* s = lines.value().get();
        bind_text(s, 1, line.id);
        sqlite3_bind_int(s, 2, line.genotyped ? 1 : 0);
        sqlite3_bind_int64(s, 3, line.observation_count());
        if (auto done = step(db, s); !done) return done;
    }
    for (const auto& line : dataset.lines) {
        if (!line.has_pedigree()) continue;
        sqlite3_stmt* s = pedigree.value().get();
        bind_text(s, 1, line.id);
        bind_optional_text(s, 2, line.parent_1);
        bind_optional_text(s, 3, line.parent_2);
        if (auto done = step(db, s); !done) return done;
    }
    for (const auto& line : dataset.lines) {
        for (int t = 0; t < trait_count; ++t) {
            const auto& record = line.phenotypes[t];
            if (record.count == 0) continue;
            sqlite3_stmt* s = traits.value().get();
            bind_text(s, 1, line.id);
            bind_text(s, 2, trait_codes[t]);
            sqlite3_bind_double(s, 3, record.mean());
            bind_text(s, 4, trait_units[t]);
            sqlite3_bind_int64(s, 5, record.count);
            if (auto done = step(db, s); !done) return done;
        }
    }

    const auto counts = count_dataset(dataset);
    std::string per_trait = "{";
    for (int t = 0; t < trait_count; ++t) {
        if (t > 0) per_trait += ",";
        per_trait += json_string(trait_codes[t]) + ":" + std::to_string(counts.trait_observation_counts[t]);
    }
    per_trait += "}";
    const std::vector<std::pair<std::string, std::string>> figures = {
        {"line_count", std::to_string(counts.line_count)},
        {"genotyped_line_count", std::to_string(counts.genotyped_line_count)},
        {"phenotyped_line_count", std::to_string(counts.phenotyped_line_count)},
        {"pedigree_line_count", std::to_string(counts.pedigree_line_count)},
        {"phenotype_observation_count", std::to_string(counts.phenotype_observation_count)},
        {"marker_count", std::to_string(dataset.genotypes.marker_count())},
        {"chromosome_count", std::to_string(static_cast<int>(tools::max_chromosome))},
        {"trait_observation_counts", per_trait},
        {"simulated", "true"},
        {"simulation_seed", std::to_string(dataset.seed)},
        {"data_notice", json_string(data_notice)},
    };
    for (const auto& [key, value] : figures) {
        sqlite3_stmt* s = summary.value().get();
        bind_text(s, 1, key);
        bind_text(s, 2, value);
        if (auto done = step(db, s); !done) return done;
    }
    return exec(db, "COMMIT");
}

}  // namespace

tools::status write_reference_database(const std::string& path, const simulated_dataset& dataset) {
    const std::string temporary = path + ".partial";
    std::remove(temporary.c_str());
    std::remove((temporary + "-journal").c_str());
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(temporary.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    connection db(raw);
    if (opened != SQLITE_OK) {
        const std::string reason = raw != nullptr ? sqlite3_errmsg(raw) : "out of memory";
        return tools::error{"sql", temporary + ": " + reason};
    }
    auto filled = fill_database(db.get(), dataset);
    if (!filled) {
        db.reset();
        std::remove(temporary.c_str());
        std::remove((temporary + "-journal").c_str());
        return filled;
    }
    if (sqlite3_close(db.release()) != SQLITE_OK) return tools::error{"sql", temporary + ": close failed"};
    return move_into_place(temporary, path);
}

tools::status write_truth_file(const std::string& path, const simulated_dataset& dataset) {
    const std::string temporary = path + ".partial";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return tools::error{"io", temporary + ": cannot create"};
    std::string text = "line_id\tGY\tDTF\tNO\tLB\n";
    char buffer[128];
    for (const auto& line : dataset.lines) {
        text += line.id;
        for (const double value : line.truth) {
            std::snprintf(buffer, sizeof buffer, "\t%.6f", value);
            text += buffer;
        }
        text += '\n';
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        return tools::error{"io", temporary + ": write failed"};
    }
    return move_into_place(temporary, path);
}

}  // namespace tandura::simulate
