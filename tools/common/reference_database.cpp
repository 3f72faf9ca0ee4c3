// Writes the reference database in one transaction, in a fixed order, so equal content gives equal bytes.
#include "reference_database.hpp"

#include <cstdio>
#include <type_traits>
#include <utility>

#include "common/json_text.hpp"
#include "common/sqlite.hpp"

namespace tandura::tools {
namespace {

// Binds each value in order and runs the insert; the statement is ready for the next row afterwards.
template <typename... Values>
status insert(sql::statement& s, const Values&... values) {
    int index = 0;
    // The first failed bind sticks here and turns the remaining calls into no-ops, so the error
    // returned is the one that happened first.
    status bound = success();
    const auto bind = [&](const auto& value) {
        using value_type = std::decay_t<decltype(value)>;
        if (!bound) return;
        // SQLite numbers parameters from 1, so the index goes up before each bind. The values must
        // come in the order of the statement's question marks.
        ++index;
        // An empty optional becomes SQL NULL, which keeps an unrecorded parent distinct from one
        // recorded as an empty string.
        if constexpr (std::is_same_v<value_type, std::optional<std::string>>) {
            bound = value ? s.bind_text(index, *value) : s.bind_null(index);
        } else if constexpr (std::is_same_v<value_type, double>) {
            bound = s.bind_double(index, value);
        } else if constexpr (std::is_integral_v<value_type>) {
            // Counts are unsigned 64-bit while SQLite integers are signed 64-bit, hence the cast.
            bound = s.bind_int64(index, static_cast<std::int64_t>(value));
        } else {
            bound = s.bind_text(index, value);
        }
    };
    (bind(values), ...);
    if (!bound) return bound;
    if (auto done = s.run(); !done) return done;
    // SQLite refuses new bindings on a statement that has been stepped but not reset, so without
    // this the next row's first bind would fail.
    return s.reset();
}

// The figures are counted from the same lines that fill_database writes. The trait counts are
// joined into one JSON object, so two traits GY and DTF with 5 and 0 observations give
// {"GY":5,"DTF":0}, and no traits give {}.
std::vector<reference_figure> standard_figures(const reference_content& content) {
    const auto counts = count_reference_lines(content.lines, content.traits.size());
    std::string per_trait = "{";
    for (std::size_t t = 0; t < content.traits.size(); ++t) {
        if (t > 0) per_trait += ",";
        per_trait += json_string_literal(content.traits[t].code) + ":" +
                     std::to_string(counts.trait_observation_counts[t]);
    }
    per_trait += "}";
    return {
        {"line_count", std::to_string(counts.line_count)},
        {"genotyped_line_count", std::to_string(counts.genotyped_line_count)},
        {"phenotyped_line_count", std::to_string(counts.phenotyped_line_count)},
        {"pedigree_line_count", std::to_string(counts.pedigree_line_count)},
        {"phenotype_observation_count", std::to_string(counts.phenotype_observation_count)},
        {"marker_count", std::to_string(content.marker_count)},
        {"chromosome_count", std::to_string(content.chromosome_count)},
        {"trait_observation_counts", per_trait},
    };
}

// The line's pedigree row, when either parent is recorded.
status insert_parents(sql::statement& s, const reference_line& line) {
    // With just one parent recorded the row is still written, and the other parent is NULL.
    if (!line.has_pedigree()) return success();
    return insert(s, line.id, line.parent_1, line.parent_2);
}

// One row per trait the line has observations of, in the programme's trait order.
status insert_means(sql::statement& s, const reference_line& line,
                    const std::vector<reference_trait>& traits) {
    // A line may hold fewer entries than the programme has traits, so both sizes bound the index;
    // entries past the programme's traits have no code or unit to be stored under.
    for (std::size_t t = 0; t < traits.size() && t < line.traits.size(); ++t) {
        const auto& record = line.traits[t];
        // The mean of an unobserved trait is just its default 0, which would read as a measured
        // zero if it were stored.
        if (record.count == 0) continue;
        auto done = insert(s, line.id, std::string_view(traits[t].code), record.mean,
                           std::string_view(traits[t].unit), record.count);
        if (!done) return done;
    }
    return success();
}

// Any failing step returns at once, before the commit, and write_reference_database then deletes
// the unfinished file.
status fill_database(sql::connection& db, const reference_content& content) {
    // The file is renamed into place only after a clean close, so syncing each page buys nothing.
    for (const char* pragma : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=OFF"})
        if (auto done = db.exec(pragma); !done) return done;
    auto transaction = sql::transaction::begin(db);
    if (!transaction) return transaction.failure();
    for (const char* sql : {
             "CREATE TABLE lines(line_id TEXT NOT NULL PRIMARY KEY, has_genotype INTEGER NOT NULL, "
             "observation_count INTEGER NOT NULL)",
             "CREATE TABLE pedigree(line_id TEXT PRIMARY KEY, parent_1 TEXT, parent_2 TEXT)",
             "CREATE TABLE line_trait_summary(line_id TEXT NOT NULL, trait TEXT NOT NULL, mean_value REAL, "
             "units TEXT NOT NULL, observation_count INTEGER NOT NULL, PRIMARY KEY(line_id, trait))",
             "CREATE TABLE dataset_summary(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
         }) {
        if (auto done = db.exec(sql); !done) return done;
    }

    // Preparing compiles the SQL against the schema, so the tables must exist by now. Each
    // statement is then reused for all rows of its table.
    auto lines = db.prepare("INSERT INTO lines(line_id, has_genotype, observation_count) VALUES(?, ?, ?)");
    auto pedigree = db.prepare("INSERT INTO pedigree(line_id, parent_1, parent_2) VALUES(?, ?, ?)");
    auto traits = db.prepare(
        "INSERT INTO line_trait_summary(line_id, trait, mean_value, units, observation_count) "
        "VALUES(?, ?, ?, ?, ?)");
    auto summary = db.prepare("INSERT INTO dataset_summary(key, value) VALUES(?, ?)");
    for (const auto* prepared : {&lines, &pedigree, &traits, &summary})
        if (!*prepared) return prepared->failure();

    // Each table gets its own pass over the lines, so rows go in table by table in the content's
    // order. That insertion order decides the page layout and so the file's bytes; merging the
    // loops would change them. An id that occurs twice violates the primary key and ends the
    // write.
    for (const auto& line : content.lines) {
        const int genotyped = line.genotyped ? 1 : 0;
        if (auto done = insert(lines.value(), line.id, genotyped, line.observation_count()); !done)
            return done;
    }
    for (const auto& line : content.lines)
        if (auto done = insert_parents(pedigree.value(), line); !done) return done;
    for (const auto& line : content.lines)
        if (auto done = insert_means(traits.value(), line, content.traits); !done) return done;

    // Extra figures share the key column with the standard ones, so an extra key that repeats a
    // standard one, such as line_count, is a primary key violation.
    auto figures = standard_figures(content);
    figures.insert(figures.end(), content.extra_figures.begin(), content.extra_figures.end());
    for (const auto& [key, value] : figures)
        if (auto done = insert(summary.value(), key, value); !done) return done;
    return transaction.value().commit();
}

// SQLite keeps the rollback journal beside the database under the same name plus "-journal". A
// stale one left behind could be replayed into a new database of that name. Results are ignored
// because usually neither file exists.
void remove_partial(const std::string& temporary) {
    std::remove(temporary.c_str());
    std::remove((temporary + "-journal").c_str());
}

}  // namespace

std::vector<reference_trait> sample_reference_traits() {
    std::vector<reference_trait> traits;
    traits.reserve(reference_trait_count);
    // The order here must match the order of each line's trait entries, since they are paired by
    // index alone.
    for (int t = 0; t < reference_trait_count; ++t)
        traits.push_back({reference_trait_codes[t], reference_trait_units[t]});
    return traits;
}

reference_counts count_reference_lines(const std::vector<reference_line>& lines, std::size_t trait_count) {
    reference_counts counts;
    counts.trait_observation_counts.assign(trait_count, 0);
    counts.line_count = lines.size();
    for (const auto& line : lines) {
        counts.genotyped_line_count += line.genotyped ? 1 : 0;
        counts.pedigree_line_count += line.has_pedigree() ? 1 : 0;
        // A line whose traits have counts 3, 0, 2 and 0 adds one phenotyped line and five
        // observations, then 3 and 2 to the first and third trait's own counts.
        const auto observations = line.observation_count();
        counts.phenotyped_line_count += observations > 0 ? 1 : 0;
        counts.phenotype_observation_count += observations;
        for (std::size_t t = 0; t < trait_count && t < line.traits.size(); ++t)
            counts.trait_observation_counts[t] += line.traits[t].count;
    }
    return counts;
}

std::string json_string_literal(std::string_view text) {
    std::string out;
    json_text::append_string_lossy(out, text);
    return out;
}

status write_reference_database(const std::string& path, const reference_content& content) {
    const std::string temporary = path + ".partial";
    // Clears what an interrupted run may have left, since creating the tables would fail in a file
    // that already has them.
    remove_partial(temporary);
    auto db = sql::connection::open(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db) return error{"sql", temporary + ": " + db.failure().message};
    auto filled = fill_database(db.value(), content);
    if (!filled) {
        // The statements and the transaction ended when fill_database returned. Assigning an empty
        // connection lets go of the database before its files are deleted.
        db.value() = sql::connection();
        remove_partial(temporary);
        return error{"sql", temporary + ": " + filled.failure().message};
    }
    // Closed explicitly so that a failure is reported and stops the rename, which must not move a
    // file that is still open.
    if (auto closed = db.value().close(); !closed)
        return error{"sql", temporary + ": close failed: " + closed.failure().message};
    // The temporary name is the target's path plus a suffix, so both lie in the same directory and
    // the rename replaces an older database in one step. If it fails, the older one stays as it
    // was.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        remove_partial(temporary);
        return error{"io", path + ": cannot move the finished file into place"};
    }
    return success();
}

}  // namespace tandura::tools
