// Reading a breeder's numbers: decimals with a point or a comma, whole numbers, missing markers, and the
// rice chromosome names of genotype files and maps. A value reads completely or not at all.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "genotype_reader.hpp"
#include "values.hpp"

namespace {

using namespace tandura::import;

// Feeds small tables of text to the value parsers and compares each result with the expected
// number or with none. Refusals matter as much as successes here, because a value read halfway
// would enter the data as a wrong number. The file's decimal mark is decided first by a vote over
// its values, and that mark then governs how each decimal is read.
TEST(import_values, decimals_read_completely_with_the_file_s_mark_or_not_at_all) {
    struct example {
        const char* text;
        decimal_mark mark;
        std::optional<double> expected;
    };
    const std::vector<example> examples = {
        {"8523", decimal_mark::point, 8523},
        {"8523.5", decimal_mark::point, 8523.5},
        {" -0.25 ", decimal_mark::point, -0.25},
        {"+3", decimal_mark::point, 3},
        {"1e3", decimal_mark::point, 1000},
        {".5", decimal_mark::point, 0.5},
        {"8523,5", decimal_mark::comma, 8523.5},
        {"-0,25", decimal_mark::comma, -0.25},
        {"9", decimal_mark::comma, 9},
        {"8523,5", decimal_mark::point, std::nullopt},
        {"8.500", decimal_mark::comma, std::nullopt},  // a thousands point is not guessed at
        {"1e3", decimal_mark::comma, std::nullopt},
        {"8523.5 kg", decimal_mark::point, std::nullopt},
        {"nan", decimal_mark::point, std::nullopt},
        {"inf", decimal_mark::point, std::nullopt},
        {"0x10", decimal_mark::point, std::nullopt},
        {"+-3", decimal_mark::point, std::nullopt},
        {"", decimal_mark::point, std::nullopt},
        {"1,2,3", decimal_mark::comma, std::nullopt},
    };
    // Exact comparison works because every expected number, such as 8523.5 or -0.25, has an exact
    // binary form.
    for (const auto& e : examples) EXPECT_EQ(parse_decimal(e.text, e.mark), e.expected) << e.text;
}

TEST(import_values, the_decimal_mark_is_the_one_most_values_use) {
    auto decide = [](std::vector<const char*> values) {
        decimal_mark_vote vote;
        for (const char* v : values) vote.see(v);
        return vote.decided();
    };
    // Two values carry a comma and none a point, so comma wins; 97 and NA contain neither mark.
    EXPECT_EQ(decide({"8500,5", "97", "7,25", "NA"}), decimal_mark::comma);
    EXPECT_EQ(decide({"8500.5", "97", "7.25"}), decimal_mark::point);
    // With no mark in any value the answer falls back to point.
    EXPECT_EQ(decide({"8500", "97"}), decimal_mark::point);
    EXPECT_EQ(decide({"8,5", "7.5"}),
              decimal_mark::point);  // a tie reads points; the comma value is then refused
}

TEST(import_values, whole_numbers_missing_markers_and_chromosome_names) {
    EXPECT_EQ(parse_whole("2019"), 2019);
    EXPECT_EQ(parse_whole(" -3 "), -3);
    for (const char* bad : {"2019.0", "20 19", "", "+", "-", "1e3"}) EXPECT_FALSE(parse_whole(bad)) << bad;
    for (const char* missing : {"", "  ", "NA", "na", "Na"}) EXPECT_TRUE(is_missing(missing)) << missing;
    // A lone dash and N/A are not missing markers, so they count as present values.
    for (const char* present : {"0", "-", "N/A", "NAN"}) EXPECT_FALSE(is_missing(present)) << present;

    // Only 1 to 12 are accepted, with or without a leading zero. The dash in chr-1 is a separator
    // after the prefix, while in -1 it is a sign and the name is refused.
    const std::vector<std::pair<const char*, std::optional<std::uint8_t>>> chromosomes = {
        {"1", 1},           {"01", 1},    {"chr1", 1}, {"Chr01", 1}, {"chr12", 12}, {"Os03", 3},
        {"chromosome7", 7}, {"chr_5", 5}, {"13", {}},  {"chr0", {}}, {"ChrUn", {}}, {"ChrSy", {}},
        {"Pt", {}},         {"chr-1", 1}, {"-1", {}},  {"+1", {}},   {"", {}},
    };
    for (const auto& [name, number] : chromosomes) EXPECT_EQ(chromosome_number(name), number) << name;
}

}  // namespace
