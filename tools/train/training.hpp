// Trains the per-trait ridge models on historical crosses, validates them honestly and assembles the bundle.
//
// A historical cross is an unordered pair of genotyped reference lines recorded as the two parents of at
// least one line with a mean for the trait; its target is the mean of those descendants' trait means, its
// features the mid-point of the parents' dosage rows. The penalty is chosen by inner cross-validation (exact
// leave-one-out, from one eigen-decomposition per training set) over a log grid. Validation: nested CV (outer
// folds over crosses, penalty re-chosen inside each), parent-disjoint CV (parents dealt into groups; a
// group's crosses are predicted by a model fitted on crosses sharing no parent with them, repeated over
// several dealings) and the baseline of predicting the training mean.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bundle/bundle.hpp"
#include "common/result.hpp"
#include "genotype_file.hpp"
#include "model/traits.hpp"

namespace tandura::train {

struct pedigree_row {
    std::string line_id;
    std::optional<std::string> parent_1;
    std::optional<std::string> parent_2;
};

struct trait_mean {
    std::string line_id;
    engine::model::trait trait;
    double value = 0.0;
};

struct training_inputs {
    std::vector<engine::model::reference_line>
        lines;  // every reference line; `genotyped` as the reference records it
    std::vector<pedigree_row> pedigree;
    std::vector<trait_mean> means;
    tools::genotype_matrix genotypes;
};

struct training_options {
    std::size_t outer_folds = 5;
    std::size_t parent_groups = 4;
    std::size_t parent_repeats = 3;
    std::size_t minimum_crosses = 8;
    bool validate = true;  // the nested and parent-disjoint CV figures; off for models fitted only to compare
    std::uint64_t seed = 0x7A4D0B5EEDULL;
};

struct validation_figures {
    double nested_cv_mae = 0.0;
    double nested_cv_spearman = 0.0;
    double parent_disjoint_mae = 0.0;
    double parent_disjoint_spearman = 0.0;
    std::size_t parent_disjoint_crosses = 0;  // crosses predicted at least once parent-disjointly
    double baseline_mae = 0.0;
};

struct trait_summary {
    std::size_t cross_count = 0;
    std::size_t parent_count = 0;
    double lambda = 0.0;
    validation_figures validation;
};

struct training_output {
    engine::bundle::contents bundle;
    std::array<trait_summary, engine::model::trait_count> summaries;
};

// The historical pair registry: every recorded pair of distinct parents, unordered (smaller id first), once.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> recorded_pairs(
    const std::vector<pedigree_row>& pedigree);

[[nodiscard]] result<training_output> train(const training_inputs& inputs, const training_options& options);

}  // namespace tandura::train
