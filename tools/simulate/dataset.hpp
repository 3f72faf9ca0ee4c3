// What a simulation run produces, in the shape the output files need, and the facts reported about it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "genotype_file.hpp"
#include "reference_database.hpp"

namespace tandura::simulate {

inline constexpr int trait_count = tools::reference_trait_count;
enum trait : int { gy = 0, dtf = 1, no = 2, lb = 3 };
inline constexpr auto trait_codes = tools::reference_trait_codes;
inline constexpr auto trait_units = tools::reference_trait_units;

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
    int year = 0;                             // of the first trial (founders: when they entered)
    std::vector<std::uint8_t> qtl_dosages;    // per true_model locus, 0..2
};

struct simulated_trial {
    int year = 0;  // calendar year
    std::string name;
};

// One recorded observation of one trait on one plot, in the order the programme recorded them.
struct simulated_plot {
    std::uint32_t line = 0;    // index into `lines`
    std::uint32_t trial = 0;   // index into `trials`
    std::uint32_t number = 0;  // plot within its trial: GY and DTF of one field plot share it
    std::uint8_t trait = 0;
    double value = 0;
};

// The true additive model: value = intercept + Σ effect × (dosage − 1) over the trait's QTL.
struct true_genetic_model {
    struct locus {
        std::uint8_t chromosome;
        double cm;
    };
    struct effect {
        std::uint32_t locus;  // index into `loci`
        double per_allele;
    };
    struct trait_model {
        double intercept = 0;
        std::vector<effect> effects;
    };
    std::vector<locus> loci;  // sorted by chromosome and position
    std::array<trait_model, trait_count> traits;
};

struct simulated_dataset {
    std::uint64_t seed = 0;
    std::vector<dataset_line> lines;   // ascending id number
    tools::genotype_matrix genotypes;  // the genotyped lines only, in `lines` order
    std::vector<double> marker_cm;     // genetic map position of each marker
    std::vector<simulated_trial> trials;
    std::vector<simulated_plot> plots;
    std::size_t introduction_count = 0;  // parents from outside the programme: named, never lines
    std::size_t cross_count = 0;
    true_genetic_model truth_model;
};

using dataset_counts = tools::reference_counts;

// The lines as the reference database records them.
std::vector<tools::reference_line> reference_lines(const simulated_dataset& dataset);

dataset_counts count_dataset(const simulated_dataset& dataset);

// Per trait, the recorded crosses a genomic model can learn from: both parents genotyped lines,
// at least one recorded descendant observed for the trait.
struct historical_cross_facts {
    std::array<std::uint64_t, trait_count> parents{};  // distinct parents among those crosses
    std::array<std::uint64_t, trait_count> pairs{};    // distinct unordered parent pairs
};

historical_cross_facts count_historical_crosses(const simulated_dataset& dataset);

}  // namespace tandura::simulate
