// Line-level evidence: how well a trait's breeding values predict the lines' own trial-adjusted means when
// those lines' records are held out. It needs no recorded crosses, so every programme has it.
//
// The lines with records are dealt into folds (a seeded shuffle, so the same data give the same folds). For
// each fold its records are removed, the equations are solved again (λ from REML on all records) and each
// held-out line's breeding value μ + u is set against its observed mean adjusted for its trials under the
// same refit: μ + Σ share × (trial mean − trial level). The baseline predicts every held-out line by the mean
// adjusted value of the fold's training lines, so the baseline's MAE is the figure the model has to beat.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "single_step.hpp"

namespace tandura::train {

struct line_predictions {
    std::vector<double> predicted;  // breeding value from the fold's refit
    std::vector<double> observed;   // trial-adjusted mean under the same refit
    std::vector<double> baseline;   // mean adjusted value of the fold's training lines
    std::size_t refits = 0;
    std::size_t unconverged_refits = 0;
};

struct line_level_figures {
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();
    double r = none;
    double r_low = none;  // 95% interval of r (Fisher's z), from four lines on
    double r_high = none;
    double mae = none;
    double baseline_mae = none;
    std::size_t lines = 0;  // held-out lines predicted
    std::size_t folds = 0;
};

// The record's mean with its trials' environments taken out under `fit`: the fit's overall level plus each
// part's deviation from its group's level. Nothing when a part's group has no level in the fit.
[[nodiscard]] std::optional<double> trial_adjusted_mean(const trait_records& records, std::size_t record,
                                                        const mme_solution& fit);

[[nodiscard]] line_predictions line_cross_validate(const single_step_relationships& relationships,
                                                   const trait_records& records, double lambda,
                                                   const mme_solution& full, std::size_t folds,
                                                   std::uint64_t seed, std::size_t max_iterations = 5000);

[[nodiscard]] line_level_figures summarise_lines(const line_predictions& predictions, std::size_t folds);

}  // namespace tandura::train
