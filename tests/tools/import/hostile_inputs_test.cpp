// Files no breeder means to give, against the real tandura-import: each is refused with an error that names
// its place and the limit it broke, the report stays whole, and nothing is left behind. The base programme
// with one file replaced by text made here (too large to keep as fixtures, or not files at all).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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

// A table of cases drives one test. Each row of hostile_cases holds a function that makes the bad
// input and the error code, line and message part expected for it. The test makes that input in a
// fresh scratch folder, swaps it for one of the three base files, runs the import, and checks the
// folder, the last progress line and the output. Inputs are made inside the loop, so the large
// ones are not all held in memory at once.
const fs::path base = fs::path(TANDURA_IMPORT_FIXTURES) / "base";

// Read in binary so that line ends and odd bytes stay as stored. A file that cannot be opened
// gives an empty string, not an exception.
std::string base_text(const char* name) {
    std::ifstream in(base / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The base phenotypes with decimal points, so an exponent reads as a number.
std::string phenotypes_with_points() {
    // Every comma in the file is changed, which leaves the cells intact because they are separated
    // by semicolons. A yield of 7948,5 becomes the 7948.5 that a case below searches for.
    std::string text = base_text("phenotypes.csv");
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

// The base phenotypes with the traits of every row, GY to LB, set to `value`.
std::string phenotypes_with_traits(const std::string& value) {
    std::istringstream in(phenotypes_with_points());
    std::string line;
    std::string out;
    for (bool header = true; std::getline(in, line); header = false) {
        if (!header) {
            std::vector<std::string> cells;
            std::stringstream split(line);
            for (std::string cell; std::getline(split, cell, ';');) cells.push_back(cell);
            // Cells 3 to 6 are the four traits, after id, trial and year. The lower of the two
            // bounds keeps a short row from being written past its end.
            for (std::size_t c = 3; c < std::min<std::size_t>(cells.size(), 7); ++c) cells[c] = value;
            line.clear();
            for (std::size_t i = 0; i < cells.size(); ++i) line += (i > 0 ? ";" : "") + cells[i];
            // getline gives no cell after a final ";", so a row ending "97;4;5;" loses its empty
            // last column in the split. This puts it back.
            line += ";";
        }
        out += line + "\n";
    }
    return out;
}

// Changes the first match only. When nothing matches, the text comes back unchanged, and the case
// then fails because the expected error never appears.
std::string replace_once(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string vcf_with_samples(std::size_t count) {
    std::string text =
        "##fileformat=VCFv4.2\n##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
        "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (std::size_t s = 0; s < count; ++s) text += "\tS" + std::to_string(s);
    return text + "\n";
}

// One row of the table. The code must match exactly, while the message need only contain the given
// part, so the rest of its wording can change freely.
struct hostile_case {
    const char* name;
    const char* role;  // the input replaced
    const char* file;  // its name in the scratch folder
    // Makes the input at `path`: writes text, or makes a pipe or a sparse file.
    std::function<void(const fs::path& path)> make;
    const char* code;
    std::size_t line;     // 0: not checked
    const char* message;  // a part of the message
};

// Takes a function rather than a string, so the content is built only when its case runs. It is
// captured by copy because the returned function outlives the argument.
std::function<void(const fs::path&)> text(const std::function<std::string()>& content) {
    return [content](const fs::path& path) { std::ofstream(path, std::ios::binary) << content(); };
}

std::vector<hostile_case> hostile_cases() {
    return {
        {"a yield of 1e308", "phenotypes", "phenotypes.csv",
         text([] { return replace_once(phenotypes_with_points(), "7948.5", "1e308"); }), "implausible_value",
         2, "outside the plausible range"},
        {"every trait the same on every plot", "phenotypes", "phenotypes.csv",
         text([] { return phenotypes_with_traits("0"); }), "cannot_train", 0,
         "GY: not fitted: the REML deviance is not finite"},
        {"a year of five digits", "phenotypes", "phenotypes.csv", text([] {
             return replace_once(base_text("phenotypes.csv"), "L01;AYT-2015;2015", "L01;AYT-2015;20150");
         }),
         "implausible_value", 2, "1000 to 9999"},
        {"a row standing for a million plots", "phenotypes", "phenotypes.csv",
         text([] { return replace_once(base_text("phenotypes.csv"), "97;4;5;\n", "97;4;5;1000000\n"); }),
         "implausible_value", 2, "10000 plots"},
        {"a line id of 129 bytes", "pedigree", "pedigree.csv",
         text([] { return base_text("pedigree.csv") + std::string(129, 'L') + ";;;2015\n"; }),
         "invalid_line_id", 18, "longer than 128 bytes"},
        {"a line id with a NUL", "pedigree", "pedigree.csv",
         text([] { return base_text("pedigree.csv") + std::string("L9\0X;;;2015\n", 12); }),
         "invalid_line_id", 18, "control character"},
        {"a quoted line id ending in CR LF", "pedigree", "pedigree.csv",
         text([] { return base_text("pedigree.csv") + "\"L99\r\n\";;;2015\n"; }), "invalid_line_id", 18,
         "control character"},
        {"a parent with a control character", "pedigree", "pedigree.csv",
         text([] { return base_text("pedigree.csv") + "L99;L0\x01;;2015\n"; }), "invalid_line_id", 18,
         "parent_a holds a control character"},
        {"a sample name of 129 bytes", "genotypes", "genotypes.vcf",
         text([] { return replace_once(base_text("genotypes.vcf"), "\tL16", "\t" + std::string(129, 'S')); }),
         "invalid_line_id", 6, "sample name is longer than 128 bytes"},
        {"a VCF naming 100,001 samples", "genotypes", "genotypes.vcf",
         text([] { return vcf_with_samples(100'001); }), "too_many_samples", 3, "100,000 samples"},
        {"a value of 70 KiB", "pedigree", "pedigree.csv",
         text([] { return base_text("pedigree.csv") + std::string(70 << 10, 'x') + ";;;2015\n"; }),
         "field_too_long", 18, "64 KiB"},
        {"a line of 2 MiB", "pedigree", "pedigree.csv", text([] {
             std::string line = "L99;;;2015";
             // Forty cells of 50 KiB make about 1.95 MiB, over the line limit, while each cell
             // stays under the 64 KiB allowed for a value. Larger cells would trip field_too_long
             // instead.
             for (int i = 0; i < 40; ++i) line += ";" + std::string(50 << 10, 'x');
             return base_text("pedigree.csv") + line + "\n";
         }),
         "line_too_long", 18, "1 MiB"},
        {"a header of 16,385 columns", "phenotypes", "phenotypes.csv", text([] {
             std::string header = "line_id;trial;year;GY";
             // Four named columns and 16,381 more make 16,385, one over the limit.
             for (int i = 0; i < 16'381; ++i) header += ";c" + std::to_string(i);
             return header + "\nL01;AYT-2015;2015;8000\n";
         }),
         "too_many_columns", 1, "16,384 columns"},
        {"a pipe", "phenotypes", "phenotypes.csv", [](const fs::path& path) { ::mkfifo(path.c_str(), 0600); },
         "unreadable_file", 0, "not a regular file"},
        {"a sparse pedigree of 2 GiB", "pedigree", "pedigree.csv",
         [](const fs::path& path) {
             std::ofstream(path).close();
             // resize_file needs an existing file, hence the empty one made first. The added
             // length takes little disk space where sparse files are supported. The shift is done
             // in uintmax_t because 2 << 30 does not fit a 32-bit int.
             fs::resize_file(path, std::uintmax_t{2} << 30);
         },
         "file_too_large", 0, "1 GiB"},
    };
}

TEST(import_hostile_inputs, each_is_refused_with_its_place_and_limit_and_a_whole_report) {
    for (const auto& c : hostile_cases()) {
        SCOPED_TRACE(c.name);
        tandura::testing::temporary_directory scratch;
        std::map<std::string, std::string> inputs = {{"pedigree", (base / "pedigree.csv").string()},
                                                     {"phenotypes", (base / "phenotypes.csv").string()},
                                                     {"genotypes", (base / "genotypes.vcf").string()}};
        const fs::path replaced = scratch.path() / c.file;
        c.make(replaced);
        inputs[c.role] = replaced.string();
        const fs::path out = scratch.path() / "programme";
        std::vector<std::string> arguments = {"--out", out.string(), "--progress=json"};
        // Each key of the map doubles as the option name, so "pedigree" becomes --pedigree
        // followed by its path.
        for (const auto& [role, path] : inputs) arguments.insert(arguments.end(), {"--" + role, path});
        const auto run = tandura::testing::run_import(arguments);

        EXPECT_EQ(run.exit_code, 2) << run.output;
        EXPECT_FALSE(fs::exists(out));
        // Neither the finished folder nor the .partial one beside it may remain after a refusal.
        EXPECT_FALSE(fs::exists(out.string() + ".partial"));
        // back() on an empty vector is undefined, so this must come first. A failed ASSERT leaves
        // the whole test, so later cases do not run, whereas a failed EXPECT lets the loop go on.
        ASSERT_FALSE(run.progress.empty());
        const json outcome = json::parse(run.progress.back(), nullptr, false);
        ASSERT_TRUE(outcome.is_object()) << run.progress.back();
        EXPECT_EQ(outcome["outcome"], "failed");
        const json& report = outcome["report"];
        ASSERT_TRUE(report["errors"].is_array() && report["warnings"].is_array()) << report.dump(2);
        EXPECT_GE(report["error_count"].get<int>(), 1);
        // Searched by code because one bad input may lead to several errors, in an order the test
        // does not fix.
        const auto found = std::find_if(report["errors"].begin(), report["errors"].end(),
                                        [&](const json& e) { return e["code"] == c.code; });
        ASSERT_NE(found, report["errors"].end()) << report["errors"].dump(2);
        EXPECT_EQ((*found)["file"], c.file);
        if (c.line > 0) {
            // An error without a line reads as 0, which fails here because the expected line is
            // above 0.
            EXPECT_EQ(found->value("line", std::size_t{0}), c.line);
        }
        EXPECT_NE((*found)["message"].get<std::string>().find(c.message), std::string::npos) << *found;
        // A report shows the start of a runaway value, never all of it.
        EXPECT_LE(found->value("value", "").size(), 210U);
        // The 70 KiB value alone would break this bound if it were echoed in full.
        EXPECT_LT(run.output.size(), std::size_t{64} << 10);
        // The NUL placed in a line id must not reach the printed text.
        EXPECT_EQ(run.output.find('\0'), std::string::npos);
        EXPECT_NE(run.output.find(c.file), std::string::npos) << run.output;
    }
}

}  // namespace
