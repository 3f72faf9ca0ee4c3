// Trains one single-step genomic BLUP model per trait of the programme's table and assembles the model bundle
// with its evidence.
//
// Per trait, every phenotyped line's mean enters, weighted by its number of observations; the pedigree links
// ungenotyped relatives to the genotyped lines through H (single_step.hpp); λ = σe²/σu² comes from REML
// (variance_estimation.hpp). Every genotyped line gets a breeding value, and marker effects are back-solved
// from them for the progeny spread (trait_fit.hpp); every reference line the records reach keeps its value
// too (line_values.hpp). The validation figures that need no truth come from cross_validation.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bundle/bundle.hpp"
#include "common/result.hpp"
#include "cross_validation.hpp"
#include "genotype_file.hpp"
#include "model/traits.hpp"
#include "training_problems.hpp"
#include "trait_fit.hpp"
#include "trial_tally.hpp"
#include "variance_estimation.hpp"

namespace tandura::train {

struct pedigree_row {
    std::string line_id;
    std::optional<std::string> parent_1;
    std::optional<std::string> parent_2;
};

struct trait_mean {
    std::string line_id;
    std::size_t trait = 0;  // position in the programme's trait table
    double value = 0.0;
    std::uint32_t count = 1;  // observations the mean stands for: its weight
};

inline constexpr double default_cm_per_mb = 4.0;

struct training_inputs {
    // The programme's traits; one model is fitted per trait with enough records.
    engine::model::trait_table traits = engine::model::trait_table::reference();
    std::vector<engine::model::reference_line> lines;  // every reference line; `genotyped` as recorded
    std::vector<pedigree_row> pedigree;
    std::vector<trait_mean> means;
    tools::genotype_matrix genotypes;
    std::vector<double> marker_cm;                    // per genotype column; empty: bp × 4 cM/Mb
    std::unordered_map<std::string, int> line_years;  // first trial year (or cohort); empty: no forward test
    // The contemporary groups of the means: the trials each line's observations come from. A line without
    // trials counts whole in the year of its first recorded plot (`record_years`); with neither, one group.
    tools::trial_tallies trials;
    std::unordered_map<std::string, int> record_years;
    std::string source_dataset;  // empty: a text saying what the data are
    bool simulated = false;
    // How the programme makes lines, which sets the progeny spread's linkage kernel: recombinant inbred
    // lines selected at a selfing generation (fully_inbred: F∞), or doubled haploids.
    engine::model::progeny_kernel progeny = engine::model::progeny_kernel::recombinant_inbred;
    std::uint8_t selection_generation = engine::model::fully_inbred;
};

struct training_options {
    validation_options validation;
    bool validate = true;  // the held-out figures; off for fits made only to compare
    std::size_t minimum_records = 8;
    fit_settings fit;  // the variance search's and the solver's limits
};

struct training_progress {
    std::string_view trait;  // its code
    std::string_view stage;  // "relationships", "variance", "solve", "validation"
    std::size_t done = 0;
    std::size_t total = 0;
};
using progress_callback = std::function<void(const training_progress&)>;

struct trait_summary {
    std::size_t record_count = 0;
    std::size_t cross_count = 0;   // historical crosses of genotyped parents with recorded descendants
    std::size_t parent_count = 0;  // eligible parents: every genotyped line
    variance_estimate variances;
    double heritability = 0.0;  // of one observation: 2σu² / (2σu² + σe²)
    std::size_t iterations = 0;
    std::size_t group_count = 1;  // contemporary groups fitted
    const char* fixed_effects = "overall mean";
    validation_figures validation;
    std::vector<training_problem> problems;  // of the fit and its validation, in the order found
    // What the bundle stores for the trait.
    double mean = 0.0;
    double sd = 0.0;
    double spread_scale = 1.0;
    std::vector<double> breeding_values;  // per genotyped line, `genotyped_ids` order
    std::vector<double> marker_effects;
};

// NOLINTNEXTLINE(bugprone-exception-escape): the bundle's JSON document's noexcept move is taken at its word.
struct training_output {
    engine::bundle::contents bundle;
    std::vector<trait_summary> summaries;    // per trait of the table; empty figures where not modelled
    std::vector<std::string> genotyped_ids;  // eligible parents, sorted
    std::vector<std::uint8_t> marker_chromosomes;
    std::vector<double> marker_cm;
};

// The historical pair registry: every recorded pair of distinct parents, unordered (smaller id first), once.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> recorded_pairs(
    const std::vector<pedigree_row>& pedigree);

// A trait with fewer than `minimum_records` lines with records, or whose fit fails (a solver that does not
// converge, a deviance that cannot be computed), is left without a model, the reason in the table; it fails
// only when no trait can be modelled. Lesser problems are kept in the trait's summary and its metadata.
[[nodiscard]] result<training_output> train(const training_inputs& inputs, const training_options& options,
                                            const progress_callback& progress = {});

}  // namespace tandura::train
