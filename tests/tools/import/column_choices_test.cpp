// The breeder's reading of the columns: --list-columns shows each column's role and each trait's definition
// as the import would take them, --column and --skip-column change both the listing and the import alike,
// and --cm-per-mb places a base-pair map at the rate given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "import_process.hpp"
#include "temporary_directory.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tandura::testing::run_import;

// Each test writes its altered inputs into its own temporary directory, runs the importer through
// run_import, and reads back JSON. In listing mode that JSON is the run's output; in an import it
// is programme.json and import-report.json under the --out folder. The listing helper expects exit
// code 0, so the test of refused arguments calls run_import directly. roles_of and codes_of reduce
// the JSON to plain containers, which lets one comparison cover a whole file's columns or the
// whole trait order.
const fs::path base = fs::path(TANDURA_IMPORT_FIXTURES) / "base";

// The base phenotypes as another programme keeps them: its own id column, DTF's values under a name that is
// no trait code, and LB's under a "Notes" header (numbers, so a trait unless it is skipped).
fs::path renamed_phenotypes(const fs::path& folder) {
    // Only the header line is read off and replaced; the rows are copied byte for byte. The new
    // header must therefore keep eight names in the order of the base columns, or values would
    // land under the wrong name.
    std::ifstream in(base / "phenotypes.csv");
    std::stringstream rest;
    std::string header;
    std::getline(in, header);
    rest << in.rdbuf();
    fs::path out = folder / "phenotypes.csv";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path reaches the importer.
    std::ofstream(out) << "accession;trial;year;GY;Plant height;NO;Notes;n\n" << rest.str();
    return out;
}

json listing(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--list-columns"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // A failed run is recorded here with its output but does not stop the helper, since gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    const auto run = run_import(all);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // With exceptions turned off, text that is not JSON gives a discarded value instead of
    // throwing from the parser.
    return json::parse(run.output, nullptr, false);
}

// Per file role, its columns' roles by name.
std::map<std::string, std::map<std::string, std::string>> roles_of(const json& listed) {
    // Keyed by name, so a column name repeated within one role would keep only the last role
    // listed.
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const auto& file : listed["files"])
        for (const auto& column : file["columns"])
            out[file["role"].get<std::string>()][column["name"].get<std::string>()] = column["role"];
    return out;
}

// Keeps the order of the JSON array, so the tests can check the order of the traits as well as
// their codes.
std::vector<std::string> codes_of(const json& traits) {
    std::vector<std::string> codes;
    for (const auto& trait : traits) codes.push_back(trait["code"]);
    return codes;
}

TEST(column_choices, the_listing_gives_each_column_the_role_the_import_takes_and_the_choices_change_it) {
    tandura::testing::temporary_directory scratch;
    const std::string phenotypes = renamed_phenotypes(scratch.path()).string();
    const std::string pedigree = (base / "pedigree.csv").string();

    const json as_found = listing({"--phenotypes", phenotypes, "--pedigree", pedigree});
    // The whole map is compared, so an extra or missing column fails too. If the role were absent,
    // operator[] on the returned map would give an empty map and the comparison would fail with a
    // readable difference.
    EXPECT_EQ(roles_of(as_found)["phenotypes"],
              (std::map<std::string, std::string>{{"accession", "ignored"},
                                                  {"trial", "trial"},
                                                  {"year", "year"},
                                                  {"GY", "trait"},
                                                  {"Plant height", "ignored"},
                                                  {"NO", "trait"},
                                                  {"Notes", "trait"},
                                                  {"n", "n"}}));
    // ASSERT stops the test here unless there is exactly one error, because the next check indexes
    // element 0.
    ASSERT_EQ(as_found["errors"].size(), 1U) << as_found["errors"];
    EXPECT_NE(as_found["errors"][0]["message"].get<std::string>().find("\"line_id\" is missing"),
              std::string::npos);
    // Without an id the rows are not read, but the traits found are still shown with their definitions.
    EXPECT_EQ(codes_of(as_found["traits"]), (std::vector<std::string>{"GY", "NO", "Notes"}));
    // A count of lines needs rows tied to ids. The key is left out altogether here, and appears as
    // 16 below once accession is chosen as the id.
    EXPECT_FALSE(as_found["traits"][0].contains("lines"));

    // The options say "plant height" and "notes" while the header has "Plant height" and "Notes":
    // a choice finds its column whatever the case, and the listing keeps the header's spelling.
    const json chosen = listing({"--phenotypes", phenotypes, "--pedigree", pedigree, "--column",
                                 "id=accession", "--column", "PH=plant height", "--skip-column", "notes"});
    // Three roles differ from the first listing: accession goes from ignored to id, Plant height
    // from ignored to trait, and Notes from trait to skipped. The other five must stay as they
    // were.
    EXPECT_EQ(roles_of(chosen)["phenotypes"], (std::map<std::string, std::string>{{"accession", "id"},
                                                                                  {"trial", "trial"},
                                                                                  {"year", "year"},
                                                                                  {"GY", "trait"},
                                                                                  {"Plant height", "trait"},
                                                                                  {"NO", "trait"},
                                                                                  {"Notes", "skipped"},
                                                                                  {"n", "n"}}));
    // The id chosen for the phenotypes leaves the pedigree's own line_id as it is.
    EXPECT_EQ(roles_of(chosen)["pedigree"]["line_id"], "id");
    EXPECT_TRUE(chosen["errors"].empty()) << chosen["errors"];
    // Traits follow the order of the columns, not of the options, so PH sits between GY and NO.
    // The size is settled here because elements 0 and 1 are read below.
    ASSERT_EQ(codes_of(chosen["traits"]), (std::vector<std::string>{"GY", "PH", "NO"}));
    const json& height = chosen["traits"][1];
    EXPECT_EQ(height["column"], "Plant height");
    // Nothing given to this run defines PH, so its name falls back to the code and its direction
    // stays open both ways. GY, by contrast, is a known trait and brings its own unit.
    EXPECT_EQ(height["defined_by"], "inferred");
    EXPECT_EQ(height["name"], "PH");
    EXPECT_EQ(height["directions"], "higher-or-lower");
    EXPECT_EQ(height["lines"], 16);
    EXPECT_EQ(chosen["traits"][0]["defined_by"], "known");
    EXPECT_EQ(chosen["traits"][0]["unit"], "kg/ha");
}

TEST(column_choices, the_import_takes_the_same_choices_and_a_traits_file_for_the_renamed_column) {
    tandura::testing::temporary_directory scratch;
    const fs::path out = scratch.path() / "programme";
    // The last two cells, min and max, are empty: the definition sets no bounds. Its unit and
    // direction differ from what the listing test sees inferred for PH, so the checks below can
    // tell that this file was used.
    std::ofstream(scratch.path() / "traits.csv") << "code,name,unit,decimals,directions,kind,min,max\n"
                                                    "PH,Plant height,cm,0,lower,continuous,,\n";
    const auto run = run_import(
        {"--pedigree", (base / "pedigree.csv").string(), "--phenotypes",
         renamed_phenotypes(scratch.path()).string(), "--genotypes", (base / "genotypes.vcf").string(),
         "--traits", (scratch.path() / "traits.csv").string(), "--column", "id=accession", "--column",
         "PH=Plant height", "--skip-column", "Notes", "--out", out.string()});
    // The files read below exist only after a successful import, so a failure must end the test
    // here with the importer's output.
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::ifstream programme_file(out / "programme.json");
    const json programme = json::parse(programme_file);
    ASSERT_EQ(codes_of(programme["trait_table"]), (std::vector<std::string>{"GY", "PH", "NO"}));
    EXPECT_EQ(programme["trait_table"][1]["unit"], "cm");
    // The file's word "lower" is stored in the programme as a list holding "minimize".
    EXPECT_EQ(programme["trait_table"][1]["directions"], json::array({"minimize"}));
    std::ifstream report_file(out / "import-report.json");
    const json report = json::parse(report_file);
    // The report maps each header as written to the name the import uses, so the option's "id"
    // appears as line_id. Exact equality also shows that the skipped Notes column is not counted
    // as a rename.
    EXPECT_EQ(report["column_choices"]["renamed"], json({{"accession", "line_id"}, {"Plant height", "PH"}}));
    // A column left out on purpose is not reported as ignored.
    for (const auto& warning : report["warnings"]) EXPECT_NE(warning["code"], "extra_columns") << warning;
}

TEST(column_choices, a_wrong_choice_is_refused_on_the_command_line) {
    tandura::testing::temporary_directory scratch;
    const std::string phenotypes = (base / "phenotypes.csv").string();
    // In order: no "=" in the choice, nothing after it, a trait code starting with a digit, one
    // column given two roles, one column both chosen and skipped ("a" and "A" count as the same),
    // an output folder in listing mode, and a listing without phenotypes.
    const std::vector<std::vector<std::string>> cases = {
        {"--list-columns", "--phenotypes", phenotypes, "--column", "accession"},
        {"--list-columns", "--phenotypes", phenotypes, "--column", "id="},
        {"--list-columns", "--phenotypes", phenotypes, "--column", "9lives=accession"},
        {"--list-columns", "--phenotypes", phenotypes, "--column", "id=a", "--column", "trial=a"},
        {"--list-columns", "--phenotypes", phenotypes, "--column", "id=a", "--skip-column", "A"},
        {"--list-columns", "--phenotypes", phenotypes, "--out", (scratch.path() / "x").string()},
        {"--list-columns", "--pedigree", (base / "pedigree.csv").string()},
    };
    for (const auto& arguments : cases) {
        const auto run = run_import(arguments);
        // The last argument labels the failing case; for the first five it is the choice itself.
        EXPECT_EQ(run.exit_code, 2) << arguments.back();
        EXPECT_TRUE(run.output.empty()) << run.output;
    }
    // The refused --out argument must not have created its folder.
    EXPECT_FALSE(fs::exists(scratch.path() / "x"));
}

// Two markers 10 Mb apart on chromosome 1: 40 cM at rice's 4 cM per Mb, 500 cM at 50, which is warned about.
TEST(column_choices, a_base_pair_map_is_placed_at_the_cm_per_mb_given_beside_it) {
    tandura::testing::temporary_directory scratch;
    const fs::path map = scratch.path() / "map.csv";
    std::ofstream(map) << "marker,chr,pos\nM01,1,1000000\nM02,1,11000000\n";
    // Joins the example messages of every long_chromosome warning with no separator. An empty
    // string therefore means no such warning, and an exact match on one message means there was
    // just one.
    const auto long_chromosomes = [&](std::vector<std::string> rate) {
        std::vector<std::string> arguments = {"--phenotypes", (base / "phenotypes.csv").string(), "--map",
                                              map.string()};
        arguments.insert(arguments.end(), rate.begin(), rate.end());
        std::string found;
        const json listed = listing(arguments);
        for (const auto& warning : listed["warnings"])
            if (warning["code"] == "long_chromosome")
                for (const auto& e : warning["examples"]) found += e["message"].get<std::string>();
        return found;
    };
    EXPECT_EQ(long_chromosomes({}), "");
    // The markers lie at 1,000,000 and 11,000,000, so 10 Mb times 50 gives the 500 cM in the
    // message.
    EXPECT_EQ(long_chromosomes({"--cm-per-mb", "50"}), "chromosome 1 spans 500 cM");
}

}  // namespace

namespace {

// A programme that records no parents keeps no pedigree file: its lines are those the other files name.
TEST(column_choices, a_programme_without_a_pedigree_file_takes_its_lines_from_the_other_files) {
    tandura::testing::temporary_directory scratch;
    const fs::path out = scratch.path() / "programme";
    const auto run = run_import({"--phenotypes", (base / "phenotypes.csv").string(), "--genotypes",
                                 (base / "genotypes.vcf").string(), "--out", out.string()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::ifstream report_file(out / "import-report.json");
    const json report = json::parse(report_file);
    EXPECT_EQ(report["counts"]["pedigree_lines"], 0);
    EXPECT_EQ(report["counts"]["pedigree_links"], 0);
    // All 16 lines come from the phenotypes and genotypes, while both pedigree counts above stay
    // at zero.
    EXPECT_EQ(report["counts"]["lines"], 16);
    // An input that was not given has no entry at all, rather than an empty one.
    EXPECT_FALSE(report["inputs"].contains("pedigree"));
    for (const auto& warning : report["warnings"])
        EXPECT_NE(warning["code"], "line_not_in_pedigree") << warning;
}

}  // namespace
