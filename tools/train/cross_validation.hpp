// Evidence the trainer can give without knowing the truth: how well a trait's single-step model predicts the
// observed descendant means of historical crosses it was not shown.
//
// A historical cross is an unordered pair of distinct genotyped parents with at least one descendant that has
// a record for the trait; its observed value is the mean of those descendants' means. Three views:
//   - cross-validated: crosses dealt into folds; a fold's descendants lose their records, the equations are
//     solved again (λ from REML on all records) and the fold's crosses are predicted;
//   - parent-disjoint: parents dealt into groups; a group's crosses are predicted after removing the records
//     of the group's parents and of every descendant of any of them;
//   - forward in time: the records of the last two cohorts (by first trial year) are removed, λ is estimated
//     again by REML, and the crosses those cohorts came from are predicted.
// The baseline predicts every held-out cross by the mean observed value of the crosses left in training.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "line_validation.hpp"
#include "single_step.hpp"

namespace tandura::train {

// Deterministic fold labels 0..folds-1 for `count` items: a seeded shuffle dealt round-robin.
[[nodiscard]] std::vector<std::size_t> fold_labels(std::size_t count, std::size_t folds, std::uint64_t seed);

// The records left when those marked in `masked` (one flag per record) are held out.
[[nodiscard]] trait_records without(const trait_records& records, const std::vector<std::uint8_t>& masked);

struct historical_cross {
    std::uint32_t a = 0;  // slots in relationships.genotyped
    std::uint32_t b = 0;
    double observed = 0.0;
    std::vector<std::uint32_t> descendant_records;  // indices into the trait's records
};

// `parents`: per record, the pedigree positions of the line's two parents (unknown_parent when absent).
[[nodiscard]] std::vector<historical_cross> historical_crosses(
    const single_step_relationships& relationships, const trait_records& records,
    const std::vector<std::array<std::int32_t, 2>>& parents);

struct held_out_predictions {
    std::vector<double> predicted;
    std::vector<double> observed;
    std::vector<double> baseline;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // genotyped slots
    std::size_t refits = 0;
    std::size_t unconverged_refits = 0;
};

struct validation_figures {
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();
    double cross_validated_mae = none;
    double cross_validated_spearman = none;
    double parent_disjoint_mae = none;
    double parent_disjoint_spearman = none;
    std::size_t parent_disjoint_pairs = 0;
    double baseline_mae = none;
    double forward_r = none;
    double forward_spearman = none;
    double forward_baseline_mae = none;
    double forward_mae = none;
    std::size_t forward_pairs = 0;
    line_level_figures line_level;  // computed only when asked for
    std::size_t refits = 0;         // held-out solves, and those that stopped short of converging
    std::size_t unconverged_refits = 0;
    held_out_predictions cross_validated;  // kept for plots of predicted against observed
    held_out_predictions forward;          // kept for comparison with a known truth
};

struct validation_options {
    std::size_t folds = 5;
    std::size_t parent_groups = 4;
    bool line_level =
        false;  // the line folds: the import asks for them; the sample bundle's metadata is fixed
    std::uint64_t seed = 0x7A4D0B5EEDULL;
};

[[nodiscard]] held_out_predictions cross_validate(const single_step_relationships& relationships,
                                                  const trait_records& records,
                                                  const std::vector<historical_cross>& crosses, double lambda,
                                                  const mme_solution& full, std::size_t folds,
                                                  std::uint64_t seed);

[[nodiscard]] held_out_predictions parent_disjoint(const single_step_relationships& relationships,
                                                   const trait_records& records,
                                                   const std::vector<historical_cross>& crosses,
                                                   const std::vector<std::array<std::int32_t, 2>>& parents,
                                                   double lambda, const mme_solution& full,
                                                   std::size_t groups, std::uint64_t seed);

// `record_years`: per record, the line's first trial year (nullopt when unknown). Empty predictions when
// fewer than three cohorts are known or no cross of the last two has genotyped parents.
[[nodiscard]] held_out_predictions forward_in_time(const single_step_relationships& relationships,
                                                   const tools::genotype_matrix& genotypes,
                                                   const trait_records& records,
                                                   const std::vector<std::array<std::int32_t, 2>>& parents,
                                                   const std::vector<std::optional<int>>& record_years,
                                                   const mme_solution& full);

[[nodiscard]] validation_figures summarise(held_out_predictions cross_validated,
                                           const held_out_predictions& disjoint,
                                           held_out_predictions forward);

}  // namespace tandura::train
