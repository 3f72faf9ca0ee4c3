// Every error and warning tandura-import reports, each shown by a small hand-written fixture: the base
// programme (semicolons, decimal commas, unknown-parent markers) with one file replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "import_process.hpp"
#include "temporary_directory.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the import over the base fixture with one input swapped, or three in one test, and compares
// the report with expected values. base_inputs maps each input role to a path, import_into turns
// that map into options and runs the program, outcome_of parses the last progress line, and
// reported picks out the entries of one code. A new problem needs only a fixture folder and a row
// in the problems table. The last test swaps in other valid layouts and checks that the programme
// is read the same from each.
const fs::path fixtures = TANDURA_IMPORT_FIXTURES;

// One row of the table. Exit code 2 marks an error, after which the destination must not exist; 0
// marks a warning, after which it must.
struct expected_problem {
    const char* fixture;  // folder holding the replacement file
    const char* role;     // which input it replaces
    const char* file;     // its name
    int exit_code;
    const char* code;
    std::size_t line;
    // Counted from 1, with 0 for none. In a VCF the samples follow nine fixed columns, so L12 is
    // in column 21.
    std::size_t column;
    // Compared whole, unlike the message. It may join two cells, as in "A C,G", and shows a byte
    // that is not UTF-8 as an escape.
    const char* value;
    const char* message;  // a part of the message
};

// Each row is a separate import, so a fixture with two problems has two rows, one per code. No
// thresholds are passed, so the defaults decide: a marker call rate of 0.375 is under 0.9, a line
// call rate of 0.636 under 0.8, and a heterozygosity of 0.333 over 0.1.
const std::vector<expected_problem> problems = {
    // Errors: exit 2, nothing written.
    {"missing-column", "pedigree", "pedigree.csv", 2, "missing_column", 1, 0, "line_id;parent_a;year",
     "\"parent_b\" is missing"},
    {"duplicate-line-id", "pedigree", "pedigree.csv", 2, "duplicate_line_id", 18, 1, "L07",
     "first on line 8"},
    {"cycle", "pedigree", "pedigree.csv", 2, "pedigree_cycle", 6, 2, "L01", "L01 → L11 → L05 → L01"},
    {"own-parent", "pedigree", "pedigree.csv", 2, "own_parent", 7, 2, "L06", "its own parent"},
    {"not-a-number", "phenotypes", "phenotypes.csv", 2, "not_a_number", 4, 4, "8260,5 kg",
     "GY value is not a number (this file writes decimals with a comma)"},
    {"no-gt", "genotypes", "genotypes.vcf", 2, "no_gt", 6, 9, "", "no GT"},
    {"duplicate-sample", "genotypes", "genotypes.vcf", 2, "duplicate_sample", 6, 25, "L03",
     "first in column 12"},
    {"missing", "pedigree", "pedigree.csv", 2, "unreadable_file", 0, 0, "", "No such file or directory"},
    {"empty-file", "pedigree", "pedigree.csv", 2, "empty_file", 0, 0, "", "empty"},
    {"invalid-utf8", "phenotypes", "phenotypes.csv", 2, "invalid_utf8", 3, 2, "AYT-2015-Pa\\xEDs", "UTF-8"},
    {"unbalanced-quotes", "pedigree", "pedigree.csv", 2, "unbalanced_quotes", 9, 2, "\"L02;L03;2017",
     "not closed"},
    // Warnings: the programme is written; the report names each with its place.
    {"parent-not-listed", "pedigree", "pedigree.csv", 0, "parent_not_a_line", 8, 3, "X99",
     "not listed as a line"},
    {"phenotypes-not-in-pedigree", "phenotypes", "phenotypes.csv", 0, "line_not_in_pedigree", 20, 1, "L17",
     "phenotype rows"},
    {"genotypes-not-in-pedigree", "genotypes", "genotypes.vcf", 0, "line_not_in_pedigree", 6, 26, "L18",
     "genotypes for a line"},
    {"rating-out-of-range", "phenotypes", "phenotypes.csv", 0, "rating_out_of_range", 5, 7, "11",
     "LB rating"},
    {"child-before-parent", "pedigree", "pedigree.csv", 0, "child_before_parent", 15, 4, "2016",
     "before the parent's 2017"},
    {"multi-allelic", "genotypes", "genotypes.vcf", 0, "skipped_multi_allelic", 19, 5, "A C,G",
     "multi-allelic"},
    {"multi-allelic", "genotypes", "genotypes.vcf", 0, "skipped_not_snp", 20, 4, "AT A", "non-SNP"},
    {"call-rates", "genotypes", "genotypes.vcf", 0, "marker_removed", 8, 0, "M02", "marker call rate 0.375"},
    {"call-rates", "genotypes", "genotypes.vcf", 0, "line_removed", 6, 25, "L16", "line call rate 0.636"},
    {"heterozygous", "genotypes", "genotypes.vcf", 0, "heterozygous_line", 6, 21, "L12",
     "heterozygosity 0.333"},
    {"extra-columns", "phenotypes", "phenotypes.csv", 0, "extra_columns", 1, 9, "notes",
     "ignored columns: notes"},
    // A trait whose fit fails is left without a model, and the others are imported.
    {"constant-trait", "phenotypes", "phenotypes.csv", 0, "training_deviance_not_finite", 0, 0, "",
     "GY: the REML deviance is not finite"},
};

// The keys serve twice: import_into puts "--" in front of them to form the options, and the report
// files its input details under the same names. A key must therefore be spelled exactly like its
// option.
std::map<std::string, std::string> base_inputs() {
    return {{"pedigree", (fixtures / "base" / "pedigree.csv").string()},
            {"phenotypes", (fixtures / "base" / "phenotypes.csv").string()},
            {"genotypes", (fixtures / "base" / "genotypes.vcf").string()},
            {"map", (fixtures / "base" / "map.csv").string()}};
}

// JSON progress is required here, because the report is read from the last progress line. The map
// hands over the inputs in alphabetical order of role, whatever order they were set in.
tandura::testing::finished_import import_into(const fs::path& out,
                                              const std::map<std::string, std::string>& inputs) {
    std::vector<std::string> arguments = {"--out", out.string(), "--progress=json", "--name", "Fixture"};
    for (const auto& [role, path] : inputs) arguments.insert(arguments.end(), {"--" + role, path});
    return tandura::testing::run_import(arguments);
}

// Gives null when there was no progress, and a discarded value when the last line is not JSON,
// since parsing is told not to throw. Neither is an object, so a caller can assert on that and
// print the line.
json outcome_of(const tandura::testing::finished_import& run) {
    return run.progress.empty() ? json() : json::parse(run.progress.back(), nullptr, false);
}

// The report's problems of one code: the errors, or the examples of a warning.
std::vector<json> reported(const json& report, const std::string& code) {
    std::vector<json> found;
    // The empty array as default lets a report without this member pass through as having no
    // entries.
    for (const auto& e : report.value("errors", json::array()))
        if (e["code"] == code) found.push_back(e);
    // Errors are a flat list, but warnings are grouped by code with their places nested under
    // "examples". Unfolding them here gives callers the same shape for both.
    for (const auto& w : report.value("warnings", json::array()))
        if (w["code"] == code)
            for (const auto& e : w["examples"]) found.push_back(e);
    return found;
}

TEST(import_fixtures, each_problem_is_reported_with_its_file_line_column_and_value) {
    for (const auto& expected : problems) {
        // The code is part of the trace because some fixtures appear in two rows.
        SCOPED_TRACE(std::string(expected.fixture) + ": " + expected.code);
        tandura::testing::temporary_directory scratch;
        auto inputs = base_inputs();
        // Replaces one path and leaves the other three on the base programme. For the "missing"
        // fixture the path leads to no file, which is the point of that row.
        inputs[expected.role] = (fixtures / expected.fixture / expected.file).string();
        const fs::path out = scratch.path() / "programme";
        const auto run = import_into(out, inputs);
        EXPECT_EQ(run.exit_code, expected.exit_code) << run.output;
        EXPECT_EQ(fs::exists(out), expected.exit_code == 0);
        EXPECT_FALSE(fs::exists(out.string() + ".partial"));

        const json outcome = outcome_of(run);
        // The outcome is const, and indexing a const value that is not an object is an error, so
        // the run must stop here with the raw line shown.
        ASSERT_TRUE(outcome.is_object()) << (run.progress.empty() ? "" : run.progress.back());
        const auto found = reported(outcome["report"], expected.code);
        ASSERT_FALSE(found.empty()) << outcome["report"].dump(2);
        // Only the first entry is compared, so a fixture may cause more of the same code, but the
        // expected one has to come first.
        const json& first = found.front();
        EXPECT_EQ(first["file"], expected.file);
        // A member left out of the report reads as 0 here, which is how the table writes "no line"
        // and "no column".
        EXPECT_EQ(first.value("line", std::size_t{0}), expected.line);
        EXPECT_EQ(first.value("column", std::size_t{0}), expected.column);
        EXPECT_EQ(first.value("value", ""), expected.value);
        EXPECT_NE(first["message"].get<std::string>().find(expected.message), std::string::npos)
            << first["message"];
        // The readable summary names the same place.
        EXPECT_NE(run.output.find(expected.file), std::string::npos);
    }
}

TEST(import_fixtures, the_problems_of_every_file_are_reported_in_one_run) {
    tandura::testing::temporary_directory scratch;
    auto inputs = base_inputs();
    // Three inputs, each broken in its own way. The broken pedigree must not stop the other two
    // from being read and checked.
    inputs["pedigree"] = (fixtures / "cycle" / "pedigree.csv").string();
    inputs["phenotypes"] = (fixtures / "not-a-number" / "phenotypes.csv").string();
    inputs["genotypes"] = (fixtures / "duplicate-sample" / "genotypes.vcf").string();
    const auto run = import_into(scratch.path() / "programme", inputs);
    EXPECT_EQ(run.exit_code, 2);
    const json report = outcome_of(run)["report"];
    // A total of three, together with one entry per code below, also rules out follow-on errors
    // caused by the first ones.
    EXPECT_EQ(report["error_count"], 3);
    for (const char* code : {"pedigree_cycle", "not_a_number", "duplicate_sample"})
        EXPECT_EQ(reported(report, code).size(), 1U) << code;
}

TEST(import_fixtures, a_clean_programme_reports_its_separators_and_writes_the_whole_folder) {
    // `detail` is a key in the report's entry for the replaced input, and `expected` is the value
    // it must hold.
    struct layout_case {
        const char* fixture;
        const char* role;
        const char* file;
        const char* detail;
        const char* expected;
    };
    // The fixtures differ in layout but must yield the same programme, so the counts of 16 lines
    // and 12 markers below hold for each row.
    const std::vector<layout_case> cases = {
        {"base", "phenotypes", "phenotypes.csv", "delimiter", "semicolon"},
        {"base", "phenotypes", "phenotypes.csv", "decimal_mark", "comma"},
        {"long-layout", "phenotypes", "phenotypes.tsv", "delimiter", "tab"},
        {"long-layout", "phenotypes", "phenotypes.tsv", "layout", "long"},
        {"hapmap", "genotypes", "genotypes.hmp.txt", "format", "HapMap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.detail);
        tandura::testing::temporary_directory scratch;
        auto inputs = base_inputs();
        inputs[c.role] = (fixtures / c.fixture / c.file).string();
        const fs::path out = scratch.path() / "programme";
        const auto run = import_into(out, inputs);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        for (const char* name :
             {"reference.sqlite", "bundle/manifest.json", "programme.json", "import-report.json"})
            EXPECT_TRUE(fs::exists(out / name)) << name;
        const json report = outcome_of(run)["report"];
        EXPECT_EQ(report["inputs"][c.role][c.detail], c.expected);
        EXPECT_EQ(report["counts"]["lines"], 16);
        EXPECT_EQ(report["counts"]["markers"]["kept"], 12);
        // The fixture's NO shows no genetic variance; the trainer says so. Its twelve markers carry no
        // progeny spread; the import says so. Nothing else is amiss.
        ASSERT_EQ(report["warnings"].size(), 2U) << report["warnings"];
        // The warnings are checked by position, so their order is fixed too: the trainer's comes
        // before the import's own.
        EXPECT_EQ(report["warnings"][0]["code"], "training_reml_at_bound");
        EXPECT_EQ(report["warnings"][0]["examples"][0]["column_name"], "NO");
        EXPECT_EQ(report["warnings"][1]["code"], "spread_unavailable");
        EXPECT_NE(report["warnings"][1]["examples"][0]["message"].get<std::string>().find("markers"),
                  std::string::npos)
            << report["warnings"][1];
    }
}

}  // namespace
