// Restricted maximum likelihood for the variance ratio λ = σe²/σu² of one trait's single-step model.
//
// The deviance (−2 REML log-likelihood, σe² profiled out) is a smooth function of one number, so it is
// minimised over ln λ directly: a coarse grid brackets the minimum and Brent's method (parabolic steps with a
// golden-section fallback) narrows it to `tolerance` in ln λ. Each evaluation is one sparse LDLᵀ
// factorisation.
#pragma once

#include <cstddef>
#include <functional>

#include "single_step.hpp"

namespace tandura::train {

struct variance_estimate {
    double lambda = 0.0;
    double residual_variance = 0.0;  // σe², per observation
    double genetic_variance = 0.0;  // σu², per unit of relationship (an inbred line's own variance is 2σu²)
    double deviance = 0.0;
    std::size_t evaluations = 0;
};

struct variance_search {
    double lowest_lambda = 1e-2;
    double highest_lambda = 1e3;
    std::size_t grid_points = 7;
    double tolerance = 0.01;  // in ln λ
};

// Minimises f over [low, high]: bracketing grid, then Brent. Returns the argument of the smallest value seen.
[[nodiscard]] double minimise_on_interval(const std::function<double(double)>& f, double low, double high,
                                          std::size_t grid_points, double tolerance,
                                          std::size_t& evaluations);

[[nodiscard]] variance_estimate estimate_variances(const mixed_model_equations& equations,
                                                   const variance_search& search = {});

}  // namespace tandura::train
