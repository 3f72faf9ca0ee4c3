// What a simulation run produces, in the shape the output files need, and the facts reported about it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "genotype_file.hpp"

namespace tandura::simulate {

inline constexpr int trait_count = 4;
enum trait : int { gy = 0, dtf = 1, no = 2, lb = 3 };
inline constexpr std::array<const char*, trait_count> trait_codes = {"GY", "DTF", "NO", "LB"};
inline constexpr std::array<const char*, trait_count> trait_units = {
    "kg/ha", "days", "modified SES IRRI rating points", "SES IRRI rating points"};

struct trait_record {
    double sum = 0;  // of the recorded observations
    std::uint32_t count = 0;

    [[nodiscard]] double mean() const noexcept { return count == 0 ? 0.0 : sum / count; }
};

struct dataset_line {
    std::string id;
    bool genotyped = false;
    // A pedigree row exists when either parent is recorded; unrecorded parents stay empty.
    std::optional<std::string> parent_1;
    std::optional<std::string> parent_2;
    std::array<trait_record, trait_count> phenotypes{};
    std::array<double, trait_count> truth{};  // additive genetic value on the trait's scale

    [[nodiscard]] bool has_pedigree() const noexcept { return parent_1.has_value() || parent_2.has_value(); }
    [[nodiscard]] std::uint32_t observation_count() const noexcept {
        std::uint32_t total = 0;
        for (const auto& record : phenotypes) total += record.count;
        return total;
    }
};

struct simulated_dataset {
    std::uint64_t seed = 0;
    std::vector<dataset_line> lines;     // ascending id number
    tools::genotype_matrix genotypes;    // the genotyped lines only, in `lines` order
    std::size_t introduction_count = 0;  // parents from outside the programme: named, never lines
    std::size_t cross_count = 0;
};

struct dataset_counts {
    std::uint64_t line_count = 0;
    std::uint64_t genotyped_line_count = 0;
    std::uint64_t phenotyped_line_count = 0;
    std::uint64_t pedigree_line_count = 0;
    std::uint64_t phenotype_observation_count = 0;
    std::array<std::uint64_t, trait_count> trait_observation_counts{};
};

dataset_counts count_dataset(const simulated_dataset& dataset);

// Per trait, the recorded crosses a genomic model can learn from: both parents genotyped lines,
// at least one recorded descendant observed for the trait.
struct historical_cross_facts {
    std::array<std::uint64_t, trait_count> parents{};  // distinct parents among those crosses
    std::array<std::uint64_t, trait_count> pairs{};    // distinct unordered parent pairs
};

historical_cross_facts count_historical_crosses(const simulated_dataset& dataset);

}  // namespace tandura::simulate
