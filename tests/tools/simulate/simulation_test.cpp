// The simulator at a small scale: repeatable bytes, the reference tables the host reads, and a believable
// programme.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dataset.hpp"
#include "genotype_file.hpp"
#include "outputs.hpp"
#include "programme.hpp"
#include "temporary_directory.hpp"

namespace {

namespace sim = tandura::simulate;
using cell = std::optional<std::string>;
using row = std::vector<cell>;

// The fixture and the tests that simulate again share this seed and the line count below; the byte
// comparison holds only while both runs use the same pair.
constexpr std::uint64_t test_seed = 11;
constexpr std::size_t test_lines = 1'200;

// Where one run put its three outputs. These are plain strings, so they outlive the files once the
// scratch directory is gone.
struct output_paths {
    std::string database;
    std::string genotypes;
    std::string truth;
};

// Runs the simulator once and writes its three outputs into dir, which must outlive any use of the
// returned paths. Failures are reported with EXPECT because ASSERT cannot return from a function
// with a result; the paths come back even then, and the tests that read them fail on the absent
// files.
output_paths simulate_into(const tandura::testing::temporary_directory& dir, std::uint64_t seed,
                           std::size_t lines) {
    const output_paths paths{dir.file("ref.sqlite"), dir.file("genotypes.bin"), dir.file("truth.tsv")};
    auto dataset = sim::simulate_programme({seed, lines});
    EXPECT_TRUE(dataset) << dataset.failure().message;
    if (!dataset) return paths;
    EXPECT_TRUE(sim::write_reference_database(paths.database, dataset.value()));
    EXPECT_TRUE(tandura::tools::write_genotype_file(paths.genotypes, dataset.value().genotypes));
    EXPECT_TRUE(sim::write_truth_file(paths.truth, dataset.value()));
    return paths;
}

// Binary mode avoids newline translation, which would hide or invent differences. A file that
// cannot be opened yields an empty string, so callers must check for emptiness before comparing
// two results: two absent files would be equal.
std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs one statement and returns each cell as text, whatever its stored type, with SQL NULL as an
// empty optional. Numbers are converted back by the caller, and a storage class has to be asked
// for in the SQL with typeof. A statement that does not compile fails the test and gives no rows.
std::vector<row> query(const std::string& database, const std::string& sql) {
    sqlite3* raw = nullptr;
    // Read-only opening does not create an absent file, so a missing database surfaces as an error
    // in the prepare below instead of reading as an empty one.
    sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Takes over the handle at once, so it is closed on the early return too.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db.get());
        return {};
    }
    std::vector<row> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        row r;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // The type is asked before the text: for NULL, sqlite3_column_text returns a null
            // pointer, from which no string may be built.
            if (sqlite3_column_type(statement, c) == SQLITE_NULL)
                r.emplace_back(std::nullopt);
            else
                r.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
        }
        rows.push_back(std::move(r));
    }
    // Must come before db goes out of scope, since sqlite3_close refuses to close a connection
    // that still has an open statement.
    sqlite3_finalize(statement);
    return rows;
}

// First cell of the first row as an integer. No rows or a NULL gives -1, which no count can be, so
// a query that failed cannot pass for an expected count of 0.
long long number(const std::string& database, const std::string& sql) {
    const auto rows = query(database, sql);
    return rows.empty() || !rows[0][0] ? -1 : std::stoll(*rows[0][0]);
}

// Pearson correlation of paired values; y must be at least as long as x. With empty or constant
// input the last division is 0/0, and the resulting NaN fails every greater-than check made on it.
double correlation(const std::vector<double>& x, const std::vector<double>& y) {
    const auto n = static_cast<double>(x.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) mx += x[i] / n, my += y[i] / n;
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

// Simulates one programme for the whole suite, since the tests only read its files. A test that
// wants different data makes its own directory, and one that changed these files would disturb the
// tests after it.
class simulated_programme : public ::testing::Test {
protected:
    // The directory has to exist before the paths inside it are handed to the writers.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<tandura::testing::temporary_directory>();
        s_paths = simulate_into(*s_dir, test_seed, test_lines);
    }
    // Destroying the directory removes the files; s_paths keeps its strings, which then lead
    // nowhere.
    static void TearDownTestSuite() { s_dir.reset(); }

    static const std::string& db() { return s_paths.database; }

    // Held by pointer because the directory cannot be copied and has to be created and removed at
    // set times, not with the static's own lifetime.
    static inline std::unique_ptr<tandura::testing::temporary_directory> s_dir;
    static inline output_paths s_paths;
};

// Two fresh runs in other directories: one repeats the fixture's seed, the other uses the next
// seed. Because the directories differ, this also shows that no output path leaks into the bytes.
TEST_F(simulated_programme, the_same_seed_gives_identical_bytes_and_another_seed_differs) {
    tandura::testing::temporary_directory again_dir;
    tandura::testing::temporary_directory other_dir;
    const auto again = simulate_into(again_dir, test_seed, test_lines);
    const auto other = simulate_into(other_dir, test_seed + 1, test_lines);
    // Each triple is one kind of output: the fixture's file, the repeat and the other seed's.
    for (const auto& [mine, repeat, different] :
         {std::tuple{s_paths.database, again.database, other.database},
          std::tuple{s_paths.genotypes, again.genotypes, other.genotypes},
          std::tuple{s_paths.truth, again.truth, other.truth}}) {
        SCOPED_TRACE(mine);
        const auto bytes = bytes_of(mine);
        // Without this, three unreadable files would satisfy the equality below.
        ASSERT_FALSE(bytes.empty());
        // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary files.
        EXPECT_TRUE(bytes == bytes_of(repeat));
        EXPECT_FALSE(bytes == bytes_of(different));
    }
}

// Vector equality makes column order count as well as content. The key position is 1-based and 0
// outside the key, so line_trait_summary is keyed by line_id, then trait. The join query further
// down must return exactly one row per line, which also shows that pedigree holds no line twice.
TEST_F(simulated_programme, tables_have_exactly_the_columns_the_reader_expects) {
    // name, declared type, not null, primary key position
    const std::map<std::string, std::vector<std::string>> expected = {
        {"lines", {"line_id TEXT 1 1", "has_genotype INTEGER 1 0", "observation_count INTEGER 1 0"}},
        {"pedigree", {"line_id TEXT 0 1", "parent_1 TEXT 0 0", "parent_2 TEXT 0 0"}},
        {"line_trait_summary",
         {"line_id TEXT 1 1", "trait TEXT 1 2", "mean_value REAL 0 0", "units TEXT 1 0",
          "observation_count INTEGER 1 0"}},
        {"dataset_summary", {"key TEXT 0 1", "value TEXT 1 0"}},
    };
    for (const auto& [table, columns] : expected) {
        std::vector<std::string> actual;
        for (const auto& r :
             query(db(), "SELECT name, type, \"notnull\", pk FROM pragma_table_info('" + table + "')"))
            actual.push_back(*r[0] + " " + *r[1] + " " + *r[2] + " " + *r[3]);
        EXPECT_EQ(actual, columns) << table;
    }
    // The reader's three queries run as issued, and stored types match what it converts.
    EXPECT_EQ(
        number(
            db(),
            "SELECT count(*) FROM (SELECT l.line_id,l.has_genotype,l.observation_count,p.parent_1,p.parent_2 "
            "FROM lines l LEFT JOIN pedigree p ON p.line_id=l.line_id ORDER BY l.line_id)"),
        static_cast<long long>(test_lines));
    // typeof looks at each stored value, not at the declared column type. A NULL mean has type
    // 'null' and is counted here, so although the column allows NULL, no row may use it.
    EXPECT_EQ(number(db(),
                     "SELECT count(*) FROM line_trait_summary WHERE typeof(mean_value)<>'real' OR "
                     "typeof(observation_count)<>'integer' OR typeof(units)<>'text'"),
              0);
    EXPECT_EQ(
        number(
            db(),
            "SELECT count(*) FROM lines WHERE typeof(has_genotype)<>'integer' OR has_genotype NOT IN (0,1) "
            "OR typeof(observation_count)<>'integer'"),
        0);
    // Every value is text, figures included, because each one holds a JSON document that the
    // summary test parses.
    EXPECT_EQ(number(db(), "SELECT count(*) FROM dataset_summary WHERE typeof(value)<>'text'"), 0);
}

// Checks the unit strings exactly and the values by range. The distinct query also catches a trait
// that appears with two units, since it would add a fifth row.
TEST_F(simulated_programme, trait_rows_carry_the_four_codes_with_their_exact_units_and_plausible_values) {
    const auto units = query(db(), "SELECT DISTINCT trait, units FROM line_trait_summary ORDER BY trait");
    const std::vector<row> expected = {{"DTF", "days"},
                                       {"GY", "kg/ha"},
                                       {"LB", "SES IRRI rating points"},
                                       {"NO", "modified SES IRRI rating points"}};
    EXPECT_EQ(units, expected);
    // The outer pair bounds the extremes and the inner pair the average. GY means that all lay
    // near 4,000 would pass 3,000 to 14,000 but fail the average's 7,800 to 9,300.
    struct range {
        const char* trait;
        double low, high;                // every line mean
        double centre_low, centre_high;  // the average line mean
    };
    for (const auto& r : {range{"GY", 3'000, 14'000, 7'800, 9'300}, range{"DTF", 75, 120, 90, 103},
                          range{"NO", 0, 9, 5.5, 8.5}, range{"LB", 0, 9, 2.5, 6.5}}) {
        SCOPED_TRACE(r.trait);
        const auto stats = query(
            db(),
            std::string("SELECT min(mean_value), max(mean_value), avg(mean_value), min(observation_count) "
                        "FROM line_trait_summary WHERE trait='") +
                r.trait + "'");
        EXPECT_GE(std::stod(*stats[0][0]), r.low);
        EXPECT_LE(std::stod(*stats[0][1]), r.high);
        EXPECT_GE(std::stod(*stats[0][2]), r.centre_low);
        EXPECT_LE(std::stod(*stats[0][2]), r.centre_high);
        // A trait row exists only where something was observed; a line not tested for a trait has
        // no row rather than a count of 0.
        EXPECT_GE(std::stoll(*stats[0][3]), 1);
    }
    // A line's total must be the sum over its traits. coalesce turns the NULL sum of a line
    // without trait rows into 0, so untested lines are compared too, where a NULL would drop them
    // from the count.
    EXPECT_EQ(number(db(),
                     "SELECT count(*) FROM lines l WHERE observation_count <> "
                     "(SELECT coalesce(sum(observation_count),0) FROM line_trait_summary t WHERE "
                     "t.line_id=l.line_id)"),
              0);
}

// The stored figures are recounted from the tables, so a summary written from planned rather than
// actual numbers would fail.
TEST_F(simulated_programme, summary_figures_equal_the_table_counts_and_say_the_data_are_simulated) {
    std::map<std::string, nlohmann::json> summary;
    // Each value is parsed as JSON: the text 1200 becomes an integer, while a string value must
    // carry its own quotes. Malformed text throws and fails the test.
    for (const auto& r : query(db(), "SELECT key, value FROM dataset_summary"))
        summary[*r[0]] = nlohmann::json::parse(*r[1]);

    const std::map<std::string, long long> counted = {
        {"line_count", number(db(), "SELECT count(*) FROM lines")},
        {"genotyped_line_count", number(db(), "SELECT count(*) FROM lines WHERE has_genotype=1")},
        {"phenotyped_line_count", number(db(), "SELECT count(*) FROM lines WHERE observation_count>0")},
        {"pedigree_line_count", number(db(),
                                       "SELECT count(*) FROM lines l JOIN pedigree p ON p.line_id=l.line_id "
                                       "WHERE p.parent_1 IS NOT NULL OR p.parent_2 IS NOT NULL")},
        {"phenotype_observation_count", number(db(), "SELECT sum(observation_count) FROM lines")},
    };
    for (const auto& [key, count] : counted) {
        // Asserted first because operator[] on the map would insert a null entry for a missing
        // key.
        ASSERT_TRUE(summary.count(key)) << key;
        EXPECT_TRUE(summary[key].is_number_integer()) << key;
        EXPECT_EQ(summary[key].get<long long>(), count) << key;
    }
    EXPECT_EQ(summary["line_count"].get<long long>(), static_cast<long long>(test_lines));
    EXPECT_EQ(summary["simulated"], true);
    EXPECT_EQ(summary["simulation_seed"], test_seed);
    ASSERT_TRUE(summary["data_notice"].is_string());
    // The stem matches both "simulated" and "simulation", so the wording of the notice may change
    // while its meaning is held.
    EXPECT_NE(summary["data_notice"].get<std::string>().find("simulat"), std::string::npos);
    EXPECT_NE(summary["data_notice"].get<std::string>().find("not the real"), std::string::npos);
    long long per_trait = 0;
    for (const auto& [trait, count] : summary["trait_observation_counts"].items())
        per_trait += count.get<long long>();
    // The per-trait counts must add up to the grand total.
    EXPECT_EQ(per_trait, counted.at("phenotype_observation_count"));
}

// This one line must keep a full family at this scale: both parents recorded, each parent a line
// with both of its own parents recorded, and at least one offspring.
TEST_F(simulated_programme, gid_1233_has_parents_grandparents_and_descendants) {
    const auto parents = query(db(), "SELECT parent_1, parent_2 FROM pedigree WHERE line_id='GID_1233'");
    // Both assertions guard what follows: the row must exist before it is indexed, and both
    // parents must be non-NULL before they are dereferenced.
    ASSERT_EQ(parents.size(), 1u);
    ASSERT_TRUE(parents[0][0] && parents[0][1]);
    EXPECT_EQ(number(db(), "SELECT count(*) FROM lines WHERE line_id='GID_1233'"), 1);
    for (const auto& parent : {*parents[0][0], *parents[0][1]}) {
        EXPECT_EQ(number(db(), "SELECT count(*) FROM lines WHERE line_id='" + parent + "'"), 1) << parent;
        EXPECT_EQ(number(db(), "SELECT count(*) FROM pedigree WHERE line_id='" + parent +
                                   "' AND parent_1 IS NOT NULL AND parent_2 IS NOT NULL"),
                  1)
            << parent;
    }
    EXPECT_GE(number(db(), "SELECT count(*) FROM pedigree WHERE parent_1='GID_1233' OR parent_2='GID_1233'"),
              1);
}

// Each kind of incomplete record must occur at least once, while kinds that would break the tables
// must not occur at all.
TEST_F(simulated_programme, the_pedigree_has_introductions_and_recording_gaps) {
    // Introductions are parents that are named but are not lines themselves. Both parent columns
    // are stacked into one, so a parent counts whichever side it was recorded on.
    EXPECT_GT(
        number(db(),
               "SELECT count(DISTINCT p) FROM (SELECT parent_1 AS p FROM pedigree UNION ALL "
               "SELECT parent_2 FROM pedigree) WHERE p IS NOT NULL AND p NOT IN (SELECT line_id FROM lines)"),
        0);
    EXPECT_GT(number(db(), "SELECT count(*) FROM lines WHERE line_id NOT IN (SELECT line_id FROM pedigree)"),
              0);
    EXPECT_GT(number(db(), "SELECT count(*) FROM pedigree WHERE parent_1 IS NOT NULL AND parent_2 IS NULL"),
              0);
    EXPECT_GT(number(db(), "SELECT count(*) FROM pedigree WHERE parent_1 IS NULL AND parent_2 IS NOT NULL"),
              0);
    // A line with neither parent known has no pedigree row at all, so a row with two NULLs would
    // be a second way to say the same thing.
    EXPECT_EQ(number(db(), "SELECT count(*) FROM pedigree WHERE parent_1 IS NULL AND parent_2 IS NULL"), 0);
    EXPECT_EQ(number(db(), "SELECT count(*) FROM pedigree WHERE line_id NOT IN (SELECT line_id FROM lines)"),
              0);
    // In GLOB the underscore is literal, unlike in LIKE. The first digit must be 1 to 9, so GID_0
    // or GID_012 is counted as wrong.
    EXPECT_EQ(number(db(), "SELECT count(*) FROM lines WHERE line_id NOT GLOB 'GID_[1-9]*'"), 0);
}

// Reads the file back and compares it with the database, so the has_genotype flag and the genotype
// rows cannot drift apart.
TEST_F(simulated_programme, the_genotype_file_holds_exactly_the_genotyped_lines) {
    const auto read = tandura::tools::read_genotype_file(s_paths.genotypes);
    ASSERT_TRUE(read) << read.failure().message;
    const auto& matrix = read.value();
    std::set<std::string> genotyped;
    for (const auto& r : query(db(), "SELECT line_id FROM lines WHERE has_genotype=1"))
        genotyped.insert(*r[0]);
    EXPECT_EQ(std::set<std::string>(matrix.line_ids.begin(), matrix.line_ids.end()), genotyped);
    // The set comparison above ignores repeats; equal sizes rule out a line stored twice.
    EXPECT_EQ(matrix.line_ids.size(), genotyped.size());

    ASSERT_EQ(matrix.marker_count(), sim::simulated_marker_count);
    EXPECT_EQ(std::set<std::uint8_t>(matrix.chromosomes.begin(), matrix.chromosomes.end()).size(), 12u);
    // Starts at 1 because each marker is compared with the one before it. Positions must strictly
    // increase within a chromosome and may start again at the next one.
    for (std::size_t m = 1; m < matrix.marker_count(); ++m) {
        const bool ordered = matrix.chromosomes[m] > matrix.chromosomes[m - 1] ||
                             (matrix.chromosomes[m] == matrix.chromosomes[m - 1] &&
                              matrix.positions[m] > matrix.positions[m - 1]);
        // Stops at the first misplaced marker instead of reporting every later one.
        ASSERT_TRUE(ordered) << "marker " << m;
    }
    // Inbred lines: heterozygous calls are rare, and the markers are mostly polymorphic.
    std::size_t heterozygous = 0;
    // A dosage of 1 is a heterozygous call; the comparison adds 0 or 1.
    for (const auto d : matrix.dosages) heterozygous += d == 1;
    EXPECT_LT(static_cast<double>(heterozygous) / static_cast<double>(matrix.dosages.size()), 0.05);
    std::size_t polymorphic = 0;
    for (std::size_t m = 0; m < matrix.marker_count(); ++m) {
        std::set<std::uint8_t> seen;
        for (std::size_t l = 0; l < matrix.line_count(); ++l) seen.insert(matrix.dosage(l, m));
        // A marker varies if its calls take more than one value across the lines.
        polymorphic += seen.size() > 1;
    }
    EXPECT_GT(polymorphic, matrix.marker_count() / 2);
}

// Compares the observed line means with the true values the simulator wrote out, to see that DTF
// is measured with less noise than NO.
TEST_F(simulated_programme, line_means_follow_the_truth_more_closely_for_dtf_than_for_no) {
    std::ifstream in(s_paths.truth);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "line_id\tGY\tDTF\tNO\tLB");
    std::map<std::string, std::map<std::string, double>> truth;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id;
        fields >> id;
        // Reads fields in the header's order, so this list and the header checked above must
        // change together.
        for (const char* trait : {"GY", "DTF", "NO", "LB"}) fields >> truth[id][trait];
    }
    std::set<std::string> ids;
    for (const auto& r : query(db(), "SELECT line_id FROM lines")) ids.insert(*r[0]);
    // Equal sizes here and the membership check below together make the two sets of ids the same.
    EXPECT_EQ(truth.size(), ids.size());
    for (const auto& [id, values] : truth) EXPECT_TRUE(ids.count(id)) << id;

    std::map<std::string, double> agreement;
    for (const char* trait : {"DTF", "NO"}) {
        std::vector<double> means, values;
        for (const auto& r :
             query(db(), std::string("SELECT line_id, mean_value FROM line_trait_summary WHERE trait='") +
                             trait + "'")) {
            means.push_back(std::stod(*r[1]));
            // Pushed in step with the mean, so index i of both vectors belongs to the same line.
            values.push_back(truth[*r[0]][trait]);
        }
        agreement[trait] = correlation(means, values);
    }
    EXPECT_GT(agreement["DTF"], 0.6);
    EXPECT_GT(agreement["NO"], 0.2);
    // A margin on top of the separate limits: 0.65 for DTF and 0.58 for NO would pass the two
    // lines above but fail here, since 0.65 is less than 0.68.
    EXPECT_GT(agreement["DTF"], agreement["NO"] + 0.1);
}

// The fixture keeps files, not the dataset in memory, so the programme is simulated again from the
// same seed and size.
TEST_F(simulated_programme, every_trait_has_historical_crosses_between_genotyped_parents) {
    auto dataset = sim::simulate_programme({test_seed, test_lines});
    ASSERT_TRUE(dataset);
    const auto facts = sim::count_historical_crosses(dataset.value());
    for (int t = 0; t < sim::trait_count; ++t) {
        // Both counts matter: many pairs could still come from a few parents used over and over.
        EXPECT_GE(facts.pairs[t], 20u) << sim::trait_codes[t];
        EXPECT_GE(facts.parents[t], 20u) << sim::trait_codes[t];
    }
}

// One below the limit, called directly, so the limit holds without the command line in front; the
// failure carries the same code as a bad argument.
TEST(simulate_programme, too_few_lines_are_refused) {
    const auto dataset = sim::simulate_programme({1, sim::minimum_lines - 1});
    ASSERT_FALSE(dataset);
    EXPECT_EQ(dataset.failure().code, "argument");
}

}  // namespace
