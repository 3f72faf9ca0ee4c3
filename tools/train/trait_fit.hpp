// One trait's single-step fit: variance ratio by REML, the solution, breeding values of the genotyped lines,
// back-solved marker effects and the figures the bundle stores with them.
//
// Shrinkage correction of the progeny spread: marker effects back-solved from BLUPs are shrunk, so a spread
// computed from them is too small. The model says how much genetic variance the genotyped lines carry,
// σu² (mean diag G_w − mean G_w); the same lines' marker-based values Xβ show less. `spread_scale` is the
// ratio of the two, the factor by which the predicted progeny variance is multiplied.
#pragma once

#include <optional>
#include <vector>

#include "genotype_file.hpp"
#include "single_step.hpp"
#include "variance_estimation.hpp"

namespace tandura::train {

struct trait_fit {
    variance_estimate variances;
    mme_solution solution;
    std::vector<double> breeding_values;  // per genotyped line, relationships order: μ + u
    std::vector<double> marker_effects;   // per marker, per dosage unit
    double cross_mean = 0.0;              // over all pairs of genotyped lines
    double cross_sd = 0.0;                // SD of the predicted cross means over those pairs
    double spread_scale = 1.0;
};

// How far the variance search and the solver may go.
struct fit_settings {
    variance_search search;
    std::size_t max_iterations = 5000;  // of the PCG solve
};

// REML chooses λ unless `lambda` is given (then only the equations are solved).
[[nodiscard]] trait_fit fit_trait(const single_step_relationships& relationships,
                                  const tools::genotype_matrix& genotypes, const trait_records& records,
                                  std::optional<double> lambda = std::nullopt,
                                  const mme_solution* start = nullptr, bool with_markers = true,
                                  const fit_settings& settings = {});

// Mean and SD of (v_i + v_j)/2 over all unordered pairs i < j, exactly, in O(n).
[[nodiscard]] std::pair<double, double> pair_mean_spread(const std::vector<double>& values);

}  // namespace tandura::train
