// The round trip: the default simulated programme, exported as a breeder's files and imported again, gives
// the shipped reference data (same lines, pedigree, genotype flags and trait means) and a bundle whose
// predictions equal the shipped bundle's.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "driver/engine_process.hpp"
#include "import_process.hpp"
#include "temporary_directory.hpp"
#include "test_bundle.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using cell = std::variant<std::monostate, std::int64_t, double, std::string>;
using rows = std::vector<std::vector<cell>>;

// Every row of `sql`, each column kept with its stored type, so 5 and 5.0 or NULL and '' differ.
rows query(const fs::path& database, const char* sql) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Closes the database on every return path, the early one after a failed prepare included.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &statement, nullptr) != SQLITE_OK) {
        // Records the failure but returns no rows, so a caller has to reject an empty result
        // itself before it compares two of them.
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db.get());
        return {};
    }
    rows out;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        auto& row = out.emplace_back();
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // The switch follows the type of the stored value and not the declared column type,
            // which is what lets the comparison tell an integer 5 from a real 5.0.
            switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(sqlite3_column_int64(statement, c));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(statement, c));
                    break;
                case SQLITE_TEXT:
                    row.emplace_back(
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, c))));
                    break;
                // NULL lands here, as would a blob, whose content would then not be compared.
                default:
                    row.emplace_back(std::monostate{});
            }
        }
    }
    // Has to come before the database handle goes out of scope, because sqlite3_close refuses to
    // close while a statement is still open.
    sqlite3_finalize(statement);
    return out;
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    // A command ended by a signal gives -1, so it can't be mistaken for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> genotyped_lines(const fs::path& database) {
    std::vector<std::string> ids;
    // ORDER BY makes the lists of two databases comparable element by element.
    for (const auto& row :
         query(database, "SELECT line_id FROM lines WHERE has_genotype = 1 ORDER BY line_id"))
        ids.push_back(std::get<std::string>(row[0]));
    return ids;
}

// The genotyped lines the bundle accepts as parents of every trait.
std::vector<std::string> eligible_parents(const fs::path& bundle) {
    tandura::engine::driver::engine_process engine(TANDURA_TEST_ENGINE, bundle.string());
    engine.send(tandura::test::request_line("m", "metadata") + "\n");
    const auto line = engine.read_line(std::chrono::seconds(120));
    // No answer within two minutes gives an empty list, which the test rejects through its demand
    // for at least two parents.
    if (!line) return {};
    const json traits = json::parse(*line)["result"]["traits"];
    std::map<std::string, int> accepted;
    // Counts for each line how many traits list it as a training parent. With three traits, a line
    // listed under two of them ends at 2 and is dropped below.
    for (const auto& [code, trait] : traits.items())
        for (const auto& id : trait["training_parent_ids"]) ++accepted[id.get<std::string>()];
    std::vector<std::string> ids;
    // The map is walked in id order, so the result is sorted and doesn't depend on the order in
    // which a bundle lists its parents.
    for (const auto& [id, traits_accepting] : accepted)
        if (traits_accepting == static_cast<int>(traits.size())) ids.push_back(id);
    return ids;
}

// The engine's prediction entries for each pair, in order.
std::vector<json> predictions(const fs::path& bundle,
                              const std::vector<std::pair<std::string, std::string>>& pairs) {
    tandura::engine::driver::engine_process engine(TANDURA_TEST_ENGINE, bundle.string());
    std::string requests;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        requests +=
            tandura::test::request_line("p" + std::to_string(i), "predict",
                                        {{"parent_a", pairs[i].first}, {"parent_b", pairs[i].second}}) +
            "\n";
    // All requests go out in one write and the answers are then read one by one. The n-th answer
    // is taken as that of the n-th pair; the ids p0, p1 and so on are not compared.
    engine.send(requests);
    std::vector<json> out;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto line = engine.read_line(std::chrono::seconds(120));
        // Stopping early leaves the result shorter than the list of pairs, and the test checks
        // that length before it indexes into the result.
        if (!line) break;
        const json response = json::parse(*line);
        if (response["ok"] != true) {
            ADD_FAILURE() << *line;
            break;
        }
        out.push_back(response["result"]["predictions"]);
    }
    return out;
}

// Goes from the cheap comparisons to the costly ones: first the tables, then the sets of usable
// parents, and last the predictions, which only make sense once both bundles accept the same
// lines.
TEST(import_round_trip, the_exported_default_programme_imports_to_the_shipped_data_and_predictions) {
    tandura::testing::temporary_directory scratch;
    const fs::path exported = scratch.path() / "export";
    ASSERT_EQ(run(std::string(TANDURA_TEST_SIMULATOR) + " --seed " + TANDURA_SIMULATION_SEED + " --export '" +
                  exported.string() + "' >/dev/null"),
              0);
    // The shipped model keeps every simulated marker, the rare ones included.
    const fs::path programme = scratch.path() / "programme";
    const auto imported = tandura::testing::run_import(
        {"--pedigree", (exported / "pedigree.csv").string(), "--phenotypes",
         (exported / "phenotypes.csv").string(), "--genotypes", (exported / "genotypes.vcf.gz").string(),
         "--map", (exported / "map.csv").string(), "--out", programme.string(), "--min-maf", "0"});
    ASSERT_EQ(imported.exit_code, 0) << imported.output;

    const fs::path shipped = TANDURA_SHIPPED_REFERENCE;
    const fs::path database = programme / "reference.sqlite";
    for (const char* sql : {
             "SELECT line_id, has_genotype, observation_count FROM lines ORDER BY line_id",
             "SELECT line_id, parent_1, parent_2 FROM pedigree ORDER BY line_id",
             "SELECT line_id, trait, mean_value, units, observation_count FROM line_trait_summary "
             "ORDER BY line_id, trait",
         }) {
        SCOPED_TRACE(sql);
        const rows expected = query(shipped, sql);
        const rows got = query(database, sql);
        // Without this, two empty results would count as equal.
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(got.size(), expected.size());
        // Cells must agree in type and value, and the trait means are compared exactly, with no
        // tolerance.
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(got[i] == expected[i]) << "row " << i;
    }

    ASSERT_EQ(genotyped_lines(database), genotyped_lines(shipped));
    const auto parents = eligible_parents(TANDURA_SHIPPED_BUNDLE);
    // The loop below draws until it has 1000 pairs of different lines; with a single parent it
    // would never end, and with none the upper bound of the distribution would wrap around.
    ASSERT_GE(parents.size(), 2u);
    ASSERT_EQ(eligible_parents(programme / "bundle"), parents);
    // The fixed seed makes a failing pair come up again on the next run with the same standard
    // library.
    std::mt19937_64 random(13);
    std::uniform_int_distribution<std::size_t> pick(0, parents.size() - 1);
    std::vector<std::pair<std::string, std::string>> pairs;
    while (pairs.size() < 1000) {
        const auto a = pick(random);
        const auto b = pick(random);
        // A line is not crossed with itself. The same pair may be drawn twice or in both orders,
        // which does no harm since both bundles get the same list.
        if (a != b) pairs.emplace_back(parents[a], parents[b]);
    }
    const auto expected = predictions(TANDURA_SHIPPED_BUNDLE, pairs);
    const auto got = predictions(programme / "bundle", pairs);
    ASSERT_EQ(expected.size(), pairs.size());
    ASSERT_EQ(got.size(), pairs.size());
    std::size_t compared = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (const auto& [trait, entry] : expected[i].items())
            for (const auto& [member, value] : entry.items()) {
                // Members that are not numbers are passed over, so a difference in text or flags
                // isn't noticed here.
                if (!value.is_number()) continue;
                ASSERT_TRUE(got[i].contains(trait) && got[i][trait].contains(member))
                    << trait << " " << member;
                // The models are computed separately, so a small rounding difference is allowed.
                // EXPECT keeps going and shows every member that differs.
                EXPECT_NEAR(got[i][trait][member].get<double>(), value.get<double>(), 1e-6)
                    << pairs[i].first << " x " << pairs[i].second << " " << trait << " " << member;
                ++compared;
            }
    }
    // Guards against a comparison that passes because it found nothing to compare: 1000 pairs must
    // yield at least four numbers each on average.
    EXPECT_GE(compared, 4000u);
}

}  // namespace
