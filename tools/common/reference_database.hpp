// The reference database the host reads (lines, pedigree, per-trait means, dataset figures): its one schema
// and writer, shared by the simulator and the importer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "genotype_file.hpp"

namespace tandura::tools {

inline constexpr int reference_trait_count = 4;
inline constexpr std::array<const char*, reference_trait_count> reference_trait_codes = {"GY", "DTF", "NO",
                                                                                         "LB"};
inline constexpr std::array<const char*, reference_trait_count> reference_trait_units = {
    "kg/ha", "days", "modified SES IRRI rating points", "SES IRRI rating points"};

// A trait as the database records it on every mean: its code and unit.
struct reference_trait {
    std::string code;
    std::string unit;
};
// GY, DTF, NO and LB with their units: the sample programme's traits.
[[nodiscard]] std::vector<reference_trait> sample_reference_traits();

struct trait_mean {
    double mean = 0;
    std::uint64_t count = 0;  // observations behind the mean; 0: the trait was not observed
};

struct reference_line {
    std::string id;
    bool genotyped = false;
    // A pedigree row exists when either parent is recorded; an unrecorded parent stays empty.
    std::optional<std::string> parent_1;
    std::optional<std::string> parent_2;
    // Per trait of the programme, in its order.
    std::vector<trait_mean> traits = std::vector<trait_mean>(reference_trait_count);

    [[nodiscard]] bool has_pedigree() const noexcept { return parent_1.has_value() || parent_2.has_value(); }
    [[nodiscard]] std::uint64_t observation_count() const noexcept {
        std::uint64_t total = 0;
        for (const auto& trait : traits) total += trait.count;
        return total;
    }
};

struct reference_counts {
    std::uint64_t line_count = 0;
    std::uint64_t genotyped_line_count = 0;
    std::uint64_t phenotyped_line_count = 0;
    std::uint64_t pedigree_line_count = 0;
    std::uint64_t phenotype_observation_count = 0;
    std::vector<std::uint64_t> trait_observation_counts;  // per trait of the programme
};

[[nodiscard]] reference_counts count_reference_lines(const std::vector<reference_line>& lines,
                                                     std::size_t trait_count = reference_trait_count);

// A dataset-wide figure beyond the counts: `json` is the value as JSON text (a string with its quotes).
struct reference_figure {
    std::string key;
    std::string json;
};

struct reference_content {
    std::vector<reference_line> lines;  // written in this order
    std::size_t marker_count = 0;
    int chromosome_count = 0;
    std::vector<reference_figure> extra_figures;  // after the standard figures, in this order
    std::vector<reference_trait> traits = sample_reference_traits();  // the order of each line's `traits`
};

// `text` as a JSON string literal.
[[nodiscard]] std::string json_string_literal(std::string_view text);

// One transaction in a fixed order, rollback journal, no VACUUM: the same content gives the same bytes.
// Written beside `path` and renamed into place, so a reader never sees half a database.
status write_reference_database(const std::string& path, const reference_content& content);

}  // namespace tandura::tools
