// The simulator's command line: flags reach the options, and mistakes are refused rather than defaulted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.hpp"

namespace {

using tandura::simulate::parse_command_line;

// The three paths are names that need not exist: parsing has to carry them through unchanged. Each
// flag's value differs from the others, so two swapped fields would show.
TEST(simulate_command_line, flags_reach_the_options) {
    const auto parsed = parse_command_line({"--seed", "42", "--lines", "5000", "--out-db", "a/ref.sqlite",
                                            "--out-genotypes", "g.bin", "--out-truth", "t.tsv"});
    // Asserted rather than expected, because the lines below read value(), which needs a
    // successful parse.
    ASSERT_TRUE(parsed) << parsed.failure().message;
    EXPECT_EQ(parsed.value().simulation.seed, 42u);
    EXPECT_EQ(parsed.value().simulation.lines, 5000u);
    EXPECT_EQ(parsed.value().database_path, "a/ref.sqlite");
    EXPECT_EQ(parsed.value().genotypes_path, "g.bin");
    EXPECT_EQ(parsed.value().truth_path, "t.tsv");
}

// One output flag is enough to be accepted, so every other field holds its default; the truth path
// stays empty because none was asked for.
TEST(simulate_command_line, defaults_are_the_shipped_size_and_seed) {
    const auto parsed = parse_command_line({"--out-db", "ref.sqlite"});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed.value().simulation.lines, 19'000u);
    EXPECT_EQ(parsed.value().simulation.seed, 20261215u);
    EXPECT_TRUE(parsed.value().truth_path.empty());
}

// No --out-db here: the export directory counts as an output on its own. --small sets three sizes
// at once, and its 300 lines sit exactly on the limit that 299 misses in the refusals below.
TEST(simulate_command_line, small_sets_the_test_programme_size_and_export_alone_is_enough) {
    const auto parsed = parse_command_line({"--small", "--export", "out/programme"});
    ASSERT_TRUE(parsed) << parsed.failure().message;
    EXPECT_EQ(parsed.value().simulation.lines, 300u);
    EXPECT_EQ(parsed.value().simulation.genotyped, 200u);
    EXPECT_EQ(parsed.value().simulation.markers, 2'000u);
    EXPECT_EQ(parsed.value().export_directory, "out/programme");
}

// The first four rows lack a usable output; the other nine give --out-db x, so their refusal must
// come from another argument.
TEST(simulate_command_line, mistakes_are_refused) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--seed", "1"},
        {"--out-db"},
        {"--out-db", ""},
        {"--frobnicate", "--out-db", "x"},
        {"--seed", "-1", "--out-db", "x"},
        {"--seed", "12abc", "--out-db", "x"},
        {"--seed", "99999999999999999999999", "--out-db", "x"},
        {"--lines", "299", "--out-db", "x"},
        {"--markers", "99", "--out-db", "x"},
        {"--genotyped", "0", "--out-db", "x"},
        {"--lines", "400", "--genotyped", "401", "--out-db", "x"},
        {"--lines", "", "--out-db", "x"},
    };
    for (const auto& arguments : cases) {
        std::string joined;
        // Brackets keep empty arguments visible: {"--out-db", ""} prints as [--out-db][].
        for (const auto& a : arguments) joined += "[" + a + "]";
        const auto parsed = parse_command_line(arguments);
        EXPECT_FALSE(parsed) << joined;
        // EXPECT_FALSE lets the loop go on, so the failure may be read only after checking that
        // there is one.
        if (!parsed) {
            EXPECT_EQ(parsed.failure().code, "argument") << joined;
        }
    }
}

}  // namespace
