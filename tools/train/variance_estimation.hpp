// Restricted maximum likelihood for the variance ratio λ = σe²/σu² of one trait's single-step model.
//
// The deviance (−2 REML log-likelihood, σe² profiled out) is a smooth function of one number, so it is
// minimised over ln λ directly: a walk from `start_lambda` in steps of `step` brackets the minimum and
// Brent's method (parabolic steps with a golden-section fallback) narrows it to `tolerance` in ln λ. Each
// evaluation factorises the equations once, so the walk (about three evaluations for a heritability of line
// means between 0.2 and 0.9) replaces a grid over the whole range (seven).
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
    std::size_t non_finite_evaluations = 0;  // values of λ where the deviance could not be computed
    bool iteration_limit = false;            // the search stopped before its tolerance was met
    bool at_lowest = false;                  // λ ended on a bound of the search, within its tolerance
    bool at_highest = false;
};

struct variance_search {
    double lowest_lambda = 1e-2;
    double highest_lambda = 1e3;
    double start_lambda = 1.0;         // a line mean's heritability near one half
    double step = 1.0;                 // in ln λ
    double tolerance = 0.02;           // in ln λ
    std::size_t max_iterations = 100;  // of Brent's method, after the walk
};

// Minimises f over [low, high] from `start`: downhill in steps of `step` until f rises, then Brent within a
// step either side. Finds the minimum nearest `start` downhill, so it is for functions with one minimum.
struct minimum_search {
    std::size_t evaluations = 0;
    std::size_t non_finite = 0;  // evaluations that gave no finite value
    bool iteration_limit = false;
};
[[nodiscard]] double minimise_from(const std::function<double(double)>& f, double start, double step,
                                   double low, double high, double tolerance, std::size_t& evaluations);
[[nodiscard]] double minimise_from(const std::function<double(double)>& f, double start, double step,
                                   double low, double high, double tolerance, std::size_t max_iterations,
                                   minimum_search& search);

[[nodiscard]] variance_estimate estimate_variances(const mixed_model_equations& equations,
                                                   const variance_search& search = {});

}  // namespace tandura::train
