// Read-only SQLite queries over the reference database.
#include "reference_reader.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include "common/sqlite.hpp"

namespace tandura::train {
namespace {

// Keeps SQL NULL apart from empty text, so an unknown parent reaches the pedigree as nullopt and
// not as a parent with an empty name.
std::optional<std::string> optional_text(const sql::statement& s, int column) {
    if (s.column_type(column) == SQLITE_NULL) return std::nullopt;
    return std::string(s.column_text(column));
}

// Runs `query` and hands every row to `row`.
template <typename Row>
status each_row(sql::connection& db, const char* query, Row row) {
    // Puts the query's text in front of the message, since the callers pass the failure on without
    // saying which of their queries it came from.
    const auto failed = [query](const error& e) {
        return error{e.code, std::string(query) + ": " + e.message};
    };
    auto prepared = db.prepare(query);
    if (!prepared) return failed(prepared.failure());
    for (;;) {
        auto step = prepared.value().step();
        if (!step) return failed(step.failure());
        // A false step means the rows are used up. The same statement is handed to the callback
        // for each row, so text must be copied before the next step, as the callers do with
        // std::string.
        if (!step.value()) return success();
        row(prepared.value());
    }
}

}  // namespace

// Lenient reading: a row without an id and a whole number after it is skipped, and a repeated id
// keeps its last year. Only an unreadable file is an error.
result<std::unordered_map<std::string, int>> read_line_years(const std::string& path) {
    std::ifstream in(path);
    if (!in) return error{"io", "cannot read " + path};
    std::unordered_map<std::string, int> years;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id;
        int year = 0;
        if (fields >> id >> year) years[id] = year;
    }
    return years;
}

// Strict, unlike read_line_years: one bad row fails the whole file. An unknown trait code is an
// error here, whereas read_reference drops it.
result<tools::trial_tallies> read_trial_records(const std::string& path,
                                                const engine::model::trait_table& traits) {
    std::ifstream in(path);
    if (!in) return error{"io", "cannot read " + path};
    tools::trial_tallies tallies(traits.size());
    std::string line;
    std::getline(in, line);
    // The header is row 1, so data starts at 2. Blank lines are skipped but still counted, which
    // keeps the reported number equal to the line in the file.
    for (std::size_t row = 2; std::getline(in, line); ++row) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        // getline yields no field after a final tab, so a row whose sum is empty splits into 5
        // fields and is rejected below.
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        const auto t = fields.size() == 6 ? traits.find(fields[1]) : std::nullopt;
        tools::trial_tally tally{fields.size() == 6 ? fields[3] : std::string()};
        // Joins year, records and sum into one text, such as "2001 4 20.5", so that a single
        // stream can read all three and fail on the first that is not a number.
        std::istringstream numbers(t ? fields[2] + ' ' + fields[4] + ' ' + fields[5] : std::string());
        if (!t || tally.trial.empty() || !(numbers >> tally.year >> tally.records >> tally.sum))
            return error{"format", path + ":" + std::to_string(row) +
                                       ": expected line_id, trait, year, trial, records and sum"};
        // Several rows for one line and trait are kept side by side in file order, not merged.
        tallies[*t][fields[0]].push_back(std::move(tally));
    }
    return tallies;
}

result<training_inputs> read_reference(const std::string& path, const engine::model::trait_table& traits) {
    auto db = sql::connection::open(path, SQLITE_OPEN_READONLY);
    if (!db) return error{"sql", "cannot open " + path + ": " + db.failure().message};

    training_inputs inputs;
    inputs.traits = traits;
    // The queries run one after another, and the first failure ends the read without returning
    // partly filled inputs.
    auto done = each_row(db.value(), "SELECT line_id, has_genotype FROM lines ORDER BY line_id",
                         [&](const sql::statement& s) {
                             inputs.lines.push_back({std::string(s.column_text(0)), s.column_int64(1) == 1});
                         });
    if (!done) return done.failure();
    done = each_row(db.value(), "SELECT line_id, parent_1, parent_2 FROM pedigree ORDER BY line_id",
                    [&](const sql::statement& s) {
                        inputs.pedigree.push_back(
                            {std::string(s.column_text(0)), optional_text(s, 1), optional_text(s, 2)});
                    });
    if (!done) return done.failure();
    done = each_row(db.value(),
                    "SELECT line_id, trait, mean_value, observation_count FROM line_trait_summary WHERE "
                    "mean_value IS NOT NULL "
                    "ORDER BY line_id, trait",
                    [&](const sql::statement& s) {
                        const auto t = traits.find(s.column_text(1));
                        const double value = s.column_double(2);
                        const auto count = s.column_int64(3);
                        // Drops means that cannot be used, without an error. The count must be
                        // positive before the cast, or a negative one would wrap to a huge
                        // unsigned number.
                        if (t && std::isfinite(value) && count > 0)
                            inputs.means.push_back({std::string(s.column_text(0)), *t, value,
                                                    static_cast<std::uint32_t>(count)});
                    });
    if (!done) return done.failure();
    // Without a row for this key the callback does not run and `simulated` keeps its initial
    // value. Only the exact text "true" sets it.
    done = each_row(db.value(), "SELECT value FROM dataset_summary WHERE key = 'simulated'",
                    [&](const sql::statement& s) { inputs.simulated = s.column_text(0) == "true"; });
    if (!done) return done.failure();
    return inputs;
}

}  // namespace tandura::train
