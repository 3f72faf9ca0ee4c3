// Programmes as breeders keep them, made from the small simulated export by dropping, renaming and adding
// columns: each imports, its bundle loads in the real engine, and the engine lists exactly its traits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "driver/engine_process.hpp"
#include "import_process.hpp"
#include "temporary_directory.hpp"
#include "test_bundle.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reshapes CSV files written by a simulator, imports them, and asks the engine what it finds in
// the resulting bundle. A sheet holds one CSV in memory; read_sheet fills it, reshape builds a new
// one from per-column functions, and write_sheet saves that for the import. The programme_traits
// fixture exports the simulated data before each test, and its import method runs the program,
// keeps the two JSON files it wrote and returns the engine's metadata. Tests of refused input call
// run_import themselves, since import treats any failure as a test failure.
struct sheet {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // An unknown name records a failure and returns 0, so the caller goes on with the first column
    // but the test still fails. If a header occurs twice, the first one wins.
    [[nodiscard]] std::size_t column(const std::string& name) const {
        for (std::size_t c = 0; c < header.size(); ++c)
            if (header[c] == name) return c;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
};

// The export's CSVs have no quoted fields.
sheet read_sheet(const fs::path& path) {
    std::ifstream in(path);
    sheet out;
    std::string line;
    // The flag sends the first line to the header and each later one to a new row.
    for (bool first = true; std::getline(in, line); first = false) {
        std::vector<std::string> cells;
        std::stringstream split(line);
        for (std::string cell; std::getline(split, cell, ',');) cells.push_back(cell);
        // Splitting yields no cell after a final comma: "L01,," gives "L01" and one blank, and
        // this adds the third cell. Without it, rows whose last value is blank would come out one
        // cell short.
        if (!line.empty() && line.back() == ',') cells.emplace_back();
        (first ? out.header : out.rows.emplace_back()) = std::move(cells);
    }
    return out;
}

// Cells are written as they are, without quoting, so none may contain a comma or a line feed. The
// stream closes on return, so the file is complete before a child process opens it.
void write_sheet(const fs::path& path, const sheet& table) {
    std::ofstream out(path);
    const auto write = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) out << (c > 0 ? "," : "") << cells[c];
        out << "\n";
    };
    write(table.header);
    for (const auto& row : table.rows) write(row);
}

// `columns`: per output column its header and how its cell comes from an exported row.
using cell_of = std::function<std::string(const std::vector<std::string>&, std::size_t)>;
// The result has exactly the listed columns in the listed order; a column not named is dropped.
// Rows keep their number and order. Each function also gets the row's index from 0, so a cell can
// be made up from its position alone.
sheet reshape(const sheet& from, const std::vector<std::pair<std::string, cell_of>>& columns) {
    sheet out;
    for (const auto& [name, cell] : columns) out.header.push_back(name);
    for (std::size_t r = 0; r < from.rows.size(); ++r) {
        auto& row = out.rows.emplace_back();
        for (const auto& [name, cell] : columns) row.push_back(cell(from.rows[r], r));
    }
    return out;
}

// The column is looked up once, here, and the returned function keeps only its index. It may
// outlive the sheet, but must be applied to rows laid out the same way. A row too short for the
// column gives a blank.
cell_of copy(const sheet& from, const std::string& name) {
    const std::size_t c = from.column(name);
    return [c](const std::vector<std::string>& row, std::size_t) { return c < row.size() ? row[c] : ""; };
}

// system() returns a wait status, not an exit code, so it has to be decoded. A command ended by a
// signal gives -1, which no normal exit can.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts an engine on the bundle, sends one request and reads one line of reply; the line feed
// ends the request. Null comes back when no line arrives within 120 seconds or the reply has no
// result, so callers check for null first.
json engine_metadata(const fs::path& bundle) {
    tandura::engine::driver::engine_process engine(TANDURA_TEST_ENGINE, bundle.string());
    engine.send(tandura::test::request_line("m", "metadata") + "\n");
    const auto line = engine.read_line(std::chrono::seconds(120));
    if (!line) return {};
    return json::parse(*line)["result"];
}

// Keeps the table's order, so comparing the result with a list checks the order of the traits as
// well as their codes.
std::vector<std::string> codes_of(const json& table) {
    std::vector<std::string> codes;
    for (const auto& trait : table) codes.push_back(trait["code"].get<std::string>());
    return codes;
}

class programme_traits : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the simulator runs again each time,
    // into that test's own folder. A fatal failure here skips the test body. The quotes keep the
    // export path one word for the shell.
    void SetUp() override {
        ASSERT_EQ(run(std::string(TANDURA_TEST_SIMULATOR) + " --small --export '" + exported().string() +
                      "' >/dev/null"),
                  0);
        // Tests derive their changed files from these two sheets and save them through file(),
        // leaving the export itself as it was for the inputs they do not change.
        pedigree = read_sheet(exported() / "pedigree.csv");
        phenotypes = read_sheet(exported() / "phenotypes.csv");
    }

    [[nodiscard]] fs::path exported() const { return m_scratch.path() / "export"; }
    [[nodiscard]] fs::path file(const std::string& name) const { return m_scratch.path() / name; }

    // Imports and returns the engine's metadata of the bundle; fails the test when the import fails.
    json import(std::vector<std::string> arguments) {
        const fs::path out = file("programme");
        // The genotypes and the destination are added here, so callers pass only the other inputs.
        arguments.insert(arguments.end(),
                         {"--genotypes", (exported() / "genotypes.vcf.gz").string(), "--out", out.string()});
        const auto finished = tandura::testing::run_import(arguments);
        // An ASSERT cannot be used in a method that returns a value. The failure is recorded, null
        // is returned, and the test stops on its own check for null.
        EXPECT_EQ(finished.exit_code, 0) << finished.output;
        if (finished.exit_code != 0) return {};
        std::ifstream programme(out / "programme.json");
        programme_json = json::parse(programme);
        std::ifstream report(out / "import-report.json");
        report_json = json::parse(report);
        return engine_metadata(out / "bundle");
    }

    sheet pedigree;
    sheet phenotypes;
    // Filled by import() once the program has succeeded, and null until then; the same goes for
    // the report below.
    json programme_json;
    json report_json;

private:
    tandura::testing::temporary_directory m_scratch;
};

TEST_F(programme_traits, one_trait_and_no_recorded_parents_make_a_programme_of_that_trait) {
    // The parent columns keep their headers and lose their values: a pedigree without those
    // columns would be refused, while blank cells mean that no parent is recorded.
    const cell_of blank = [](const std::vector<std::string>&, std::size_t) { return std::string(); };
    write_sheet(file("pedigree.csv"),
                reshape(pedigree,
                        {{"line_id", copy(pedigree, "line_id")}, {"parent_a", blank}, {"parent_b", blank}}));
    write_sheet(file("phenotypes.csv"), reshape(phenotypes, {{"line_id", copy(phenotypes, "line_id")},
                                                             {"trial", copy(phenotypes, "trial")},
                                                             {"year", copy(phenotypes, "year")},
                                                             {"GY", copy(phenotypes, "GY")}}));
    const json metadata =
        import({"--pedigree", file("pedigree.csv").string(), "--phenotypes", file("phenotypes.csv").string(),
                "--map", (exported() / "map.csv").string()});
    ASSERT_FALSE(metadata.is_null());
    EXPECT_EQ(codes_of(metadata["trait_table"]), std::vector<std::string>{"GY"});
    // No traits file is passed, so the direction expected below for GY must come from what the
    // program already knows about that code.
    EXPECT_TRUE(metadata["trait_table"][0]["modelled"].get<bool>());
    EXPECT_EQ(metadata["trait_table"][0]["directions"], json::array({"maximize"}));
    // Without parents the genomic relationships stand alone, not blended with the founders' identity.
    EXPECT_EQ(metadata["traits"]["GY"]["model_configuration"]["genomic_weight"].get<double>(), 1.0);
    EXPECT_EQ(codes_of(programme_json["trait_table"]), std::vector<std::string>{"GY"});
    // Without recorded crosses the line folds still validate the model: GY is heritable in the simulation.
    const json& validation = programme_json["validation"]["GY"];
    // Null and not 0: without crosses there is nothing to compute this figure from, and a zero
    // would read as a perfect score.
    EXPECT_TRUE(validation["cross_validated_mae"].is_null());
    ASSERT_TRUE(validation["line_r"].is_number()) << validation;
    EXPECT_GT(validation["line_r_low"].get<double>(), 0.0);
    EXPECT_LT(validation["line_mae"].get<double>(), validation["line_baseline_mae"].get<double>());
    EXPECT_EQ(validation["line_folds"], 5);
    // The figures are written to both files and must agree.
    EXPECT_EQ(report_json["validation"], programme_json["validation"]);
}

TEST_F(programme_traits, each_lines_year_is_kept_beside_the_database_and_its_breeding_value_in_the_bundle) {
    // The first rows name a cohort; every other line's year is its first trial's.
    const std::size_t line_id = pedigree.column("line_id");
    // Decides by row position: rows 0 to 4 get cohort "3" and the rest a blank, which leaves their
    // year to be taken from the trials.
    const cell_of cohort = [](const std::vector<std::string>&, std::size_t r) {
        return r < 5 ? std::string("3") : std::string();
    };
    write_sheet(file("pedigree.csv"), reshape(pedigree, {{"line_id", copy(pedigree, "line_id")},
                                                         {"parent_a", copy(pedigree, "parent_a")},
                                                         {"parent_b", copy(pedigree, "parent_b")},
                                                         {"cohort", cohort}}));
    const json metadata =
        import({"--pedigree", file("pedigree.csv").string(), "--phenotypes",
                (exported() / "phenotypes.csv").string(), "--map", (exported() / "map.csv").string()});
    ASSERT_FALSE(metadata.is_null());

    // The expected years are worked out here from the phenotype sheet, independently of the
    // import.
    std::map<std::string, std::string> expected;
    const std::size_t phenotype_id = phenotypes.column("line_id");
    const std::size_t year = phenotypes.column("year");
    for (const auto& row : phenotypes.rows) {
        // emplace leaves an existing entry alone and reports whether the line is new. Rows of 1998
        // and then 1995 for one line thus end at 1995, the smaller year, whatever the order of the
        // rows.
        auto [at, fresh] = expected.emplace(row[phenotype_id], row[year]);
        if (!fresh && std::stoi(row[year]) < std::stoi(at->second)) at->second = row[year];
    }
    // Has to come after the trial years, because a cohort overrides them. The 5 must match the one
    // in the cohort function above.
    for (std::size_t r = 0; r < 5; ++r) expected[pedigree.rows[r][line_id]] = "3";
    // The file lies next to the bundle folder, not inside it.
    std::ifstream years(file("programme") / "line-years.tsv");
    std::string header;
    std::getline(years, header);
    EXPECT_EQ(header, "line_id\tyear");
    std::map<std::string, std::string> written;
    for (std::string row; std::getline(years, row);) {
        const auto tab = row.find('\t');
        written.emplace(row.substr(0, tab), row.substr(tab + 1));
    }
    // Comparing whole maps also catches a line that is missing or one that should not be there.
    EXPECT_EQ(written, expected);

    // A phenotyped line's breeding value comes from the bundle.
    tandura::engine::driver::engine_process engine(TANDURA_TEST_ENGINE,
                                                   (file("programme") / "bundle").string());
    const std::string phenotyped = phenotypes.rows.front()[phenotype_id];
    engine.send(tandura::test::request_line("b", "breeding_values",
                                            {{"line_ids", {phenotyped}}, {"traits", {"GY"}}}) +
                "\n");
    // One reply is expected for the one request. The wait is bounded, so an engine that hangs
    // fails the test instead of blocking it.
    const auto line = engine.read_line(std::chrono::seconds(120));
    ASSERT_TRUE(line);
    const json answer = json::parse(*line);
    // Asserted before the result is read: the answer is const, and indexing a const object by a
    // key it lacks is an error.
    ASSERT_TRUE(answer["ok"].get<bool>()) << *line;
    EXPECT_TRUE(answer["result"]["breeding_values"][0]["values"]["GY"].is_number()) << *line;
}

TEST_F(programme_traits, own_traits_a_traits_file_blank_years_and_other_column_names_are_taken) {
    // The line column is called geno_ID here and in the phenotypes below, so both readers have to
    // accept that name.
    write_sheet(file("pedigree.csv"), reshape(pedigree, {{"geno_ID", copy(pedigree, "line_id")},
                                                         {"parent_a", copy(pedigree, "parent_a")},
                                                         {"parent_b", copy(pedigree, "parent_b")}}));
    const std::size_t year = phenotypes.column("year");
    const std::size_t gy = phenotypes.column("GY");
    const std::size_t dtf = phenotypes.column("DTF");
    // Blanks two fixed years and copies the others. The years occur in the simulated trials, as
    // the count of blank_year warnings at the end has to be above zero.
    const cell_of blank_some_years = [year](const std::vector<std::string>& row, std::size_t) {
        return row[year] == "1995" || row[year] == "1998" ? std::string() : row[year];
    };
    // Plant height in whole cm where GY was recorded; a 1-9 chalk score where DTF was.
    const cell_of height = [gy](const std::vector<std::string>& row, std::size_t r) {
        // Stays within 80 to 120. A GY of 5000 in row 3 gives 5021, which leaves 19 when divided
        // by 41, so the height is 99.
        return row[gy].empty() ? std::string() : std::to_string(80 + (std::stoi(row[gy]) + 7 * r) % 41);
    };
    const cell_of chalk = [dtf](const std::vector<std::string>& row, std::size_t r) {
        // Stays within 1 to 9, the range given in the traits file. A DTF of 90 in row 4 gives 94,
        // which leaves 4 when divided by 9, so the score is 5.
        return row[dtf].empty() ? std::string() : std::to_string(1 + (std::stoi(row[dtf]) + r) % 9);
    };
    // Head rice measured on three lines only: too few to fit.
    const cell_of head_rice = [](const std::vector<std::string>&, std::size_t r) {
        // The single decimal is deliberate: the number of decimals expected for HR further down is
        // inferred from it.
        return r < 3 ? std::string("55.5") : std::string();
    };
    // A 0-9 lodging score the traits file does not define: a possible rating, kept continuous.
    const cell_of lodging = [gy](const std::vector<std::string>& row, std::size_t r) {
        // Runs through 0 to 9 by row, so row 23 gets 3. Whole numbers in so small a range are what
        // draws the possible_rating warning.
        return row[gy].empty() ? std::string() : std::to_string(r % 10);
    };
    // A constant replicate number. It must be read as part of the trial layout, so "rep" does not
    // appear among the expected traits.
    const cell_of rep = [](const std::vector<std::string>&, std::size_t) { return std::string("1"); };
    write_sheet(file("phenotypes.csv"), reshape(phenotypes, {{"geno_ID", copy(phenotypes, "line_id")},
                                                             {"trial", copy(phenotypes, "trial")},
                                                             {"year", blank_some_years},
                                                             {"rep", rep},
                                                             {"DTF", copy(phenotypes, "DTF")},
                                                             {"LB", copy(phenotypes, "LB")},
                                                             {"PH", height},
                                                             {"CHALK", chalk},
                                                             {"HR", head_rice},
                                                             {"LODG", lodging}}));
    // HR and LODG are left out on purpose, so that their entries have to be inferred. "lower" in
    // this file becomes "minimize" in the trait table. PH leaves min and max blank, as it has no
    // scale.
    std::ofstream(file("traits.csv")) << "code,name,unit,decimals,directions,kind,min,max\n"
                                         "PH,Plant height,cm,0,lower,continuous,,\n"
                                         "CHALK,Chalk score,1-9 score,0,lower,rating,1,9\n";
    // The map by physical position, under the short column names.
    const sheet map = read_sheet(exported() / "map.csv");
    const std::size_t cm = map.column("cM");
    const cell_of bp = [cm](const std::vector<std::string>& row, std::size_t) {
        // 250,000 base pairs per cM is 4 cM per Mb, the import's default rate, so 12.5 cM becomes
        // 3,125,000. The cast makes it a whole number; to_string on a double would add six
        // decimals.
        return std::to_string(static_cast<long>(std::stod(row[cm]) * 250'000.0));
    };
    write_sheet(
        file("map.csv"),
        reshape(map, {{"marker", copy(map, "marker")}, {"chr", copy(map, "chromosome")}, {"pos", bp}}));

    const json metadata =
        import({"--pedigree", file("pedigree.csv").string(), "--phenotypes", file("phenotypes.csv").string(),
                "--traits", file("traits.csv").string(), "--map", file("map.csv").string()});
    ASSERT_FALSE(metadata.is_null());
    const json& table = metadata["trait_table"];
    // The order follows the phenotype columns, not the traits file, and the indexes used below
    // depend on it: 2 is PH, 3 CHALK, 4 HR and 5 LODG.
    EXPECT_EQ(codes_of(table), (std::vector<std::string>{"DTF", "LB", "PH", "CHALK", "HR", "LODG"}));
    EXPECT_EQ(table[2]["unit"], "cm");
    EXPECT_EQ(table[2]["directions"], json::array({"minimize"}));
    EXPECT_EQ(table[3]["kind"], "rating");
    EXPECT_EQ(table[3]["scale"], json({{"min", 1.0}, {"max", 9.0}}));
    // HR: inferred, and left unmodelled with the reason rather than padded or failing the import.
    EXPECT_EQ(table[4]["name"], "HR");
    EXPECT_EQ(table[4]["unit"], "");
    EXPECT_EQ(table[4]["decimals"], 1);
    // Neither the data nor the traits file says which way is better for HR, so both directions are
    // offered.
    EXPECT_EQ(table[4]["directions"], json::array({"maximize", "minimize"}));
    EXPECT_FALSE(table[4]["modelled"].get<bool>());
    // Only the first three rows carry a value, and the text must state both that count and the
    // minimum of 8.
    EXPECT_EQ(table[4]["not_modelled_reason"], "only 3 lines with records; at least 8 are needed");
    // An unmodelled trait stays in the table, with its reason, but has no entry among the models.
    EXPECT_FALSE(metadata["traits"].contains("HR"));
    // LODG is only suspected of being a rating: it is modelled as continuous, and the suspicion is
    // reported as a warning.
    EXPECT_EQ(table[5]["kind"], "continuous");
    EXPECT_EQ(table[5]["decimals"], 0);
    EXPECT_TRUE(table[5]["modelled"].get<bool>());
    // One table under two names: "trait_table" in the programme file and "traits" in the report.
    EXPECT_EQ(programme_json["trait_table"], report_json["traits"]);

    std::size_t blank_years = 0;
    std::string possible_ratings;
    for (const auto& group : report_json["warnings"]) {
        if (group["code"] == "blank_year") blank_years = group["count"].get<std::size_t>();
        // Values are joined with a space after each, so the comparison with "LODG " below proves
        // there was exactly one example. CHALK also holds small whole numbers but is defined as a
        // rating, so it must not appear.
        if (group["code"] == "possible_rating")
            for (const auto& e : group["examples"]) possible_ratings += e["value"].get<std::string>() + " ";
    }
    EXPECT_GT(blank_years, 0U);
    EXPECT_EQ(possible_ratings, "LODG ");
}

// Too few records for every trait is the phenotype file's problem, not the pedigree's.
TEST_F(programme_traits, a_programme_with_no_trait_to_model_fails_naming_the_phenotype_file) {
    const cell_of three_lines = [&](const std::vector<std::string>& row, std::size_t r) {
        // At most three lines keep a DTF record, below the 8 that a model needs, and DTF is the
        // only trait left in the file.
        return r < 3 ? row[phenotypes.column("DTF")] : std::string();
    };
    write_sheet(file("phenotypes.csv"), reshape(phenotypes, {{"line_id", copy(phenotypes, "line_id")},
                                                             {"trial", copy(phenotypes, "trial")},
                                                             {"year", copy(phenotypes, "year")},
                                                             {"DTF", three_lines}}));
    // Called directly, because the fixture's import() would count the expected exit code 2 as a
    // failure.
    const auto finished = tandura::testing::run_import(
        {"--pedigree", (exported() / "pedigree.csv").string(), "--phenotypes",
         file("phenotypes.csv").string(), "--genotypes", (exported() / "genotypes.vcf.gz").string(), "--out",
         file("programme").string()});
    EXPECT_EQ(finished.exit_code, 2);
    EXPECT_FALSE(fs::exists(file("programme")));
    // Keeps only the text from the error heading on, so a mention of pedigree.csv further up does
    // not count. If the heading is missing, find returns npos; min brings that down to the length,
    // and substr gives an empty string instead of throwing. The next check then fails and shows
    // the whole output.
    const std::string errors =
        finished.output.substr(std::min(finished.output.find("Errors ("), finished.output.size()));
    EXPECT_NE(errors.find("phenotypes.csv: no trait has records of at least 8 lines"), std::string::npos)
        << finished.output;
    EXPECT_EQ(errors.find("pedigree.csv"), std::string::npos) << finished.output;
}

// Base pairs under a cM header would make chromosomes millions of cM long: refused, with the way out.
TEST_F(programme_traits, a_map_in_base_pairs_under_a_cm_header_is_refused_with_the_reason) {
    const sheet map = read_sheet(exported() / "map.csv");
    const std::size_t cm = map.column("cM");
    const cell_of bp = [cm](const std::vector<std::string>& row, std::size_t) {
        // The same conversion as for the accepted map, shifted by 20,000 so that no position is 0:
        // 0 cM becomes 20,000 and 12.5 cM becomes 3,145,000.
        return std::to_string(static_cast<long>(std::stod(row[cm]) * 250'000.0) + 20'000);
    };
    // The header stays cM while the values are base pairs. The earlier test has positions on the
    // same scale accepted under "pos", so the column name is what makes the difference.
    write_sheet(
        file("map.csv"),
        reshape(map, {{"marker", copy(map, "marker")}, {"chromosome", copy(map, "chromosome")}, {"cM", bp}}));
    const auto finished = tandura::testing::run_import(
        {"--pedigree", (exported() / "pedigree.csv").string(), "--phenotypes",
         (exported() / "phenotypes.csv").string(), "--genotypes", (exported() / "genotypes.vcf.gz").string(),
         "--map", file("map.csv").string(), "--out", file("programme").string()});
    EXPECT_EQ(finished.exit_code, 2);
    // The message has to name the file, the cause and the column names that would work, not just
    // refuse the map.
    EXPECT_NE(
        finished.output.find("map.csv: the cM column holds base-pair positions; name the column pos or bp"),
        std::string::npos)
        << finished.output;
}

}  // namespace
