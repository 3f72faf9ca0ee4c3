// The fit's statuses turned into the problems a breeder and the import report read.
#include "training_problems.hpp"

#include <cmath>
#include <cstdio>

namespace tandura::train {
namespace {

// Keeps three significant digits, so 0.0001234 reads 0.000123 and 1234567 reads 1.23e+06. The
// buffer has ample room, since such a figure takes little more than ten characters.
std::string short_figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

}  // namespace

// The order of the checks matters: fatal_reason returns the first fatal entry, so a deviance that
// is not finite is given as the reason ahead of a solver that did not converge. Without REML only
// the two solver checks run.
std::vector<training_problem> fit_problems(const trait_fit& fit, const fit_settings& settings, bool reml) {
    std::vector<training_problem> problems;
    const variance_estimate& v = fit.variances;
    const mme_solution& solution = fit.solution;
    // The two deviance problems exclude each other: fatal when even the chosen estimate has no
    // finite deviance, a warning when only some of the tried ratios failed.
    if (reml && !std::isfinite(v.deviance)) {
        problems.push_back(
            {"deviance_not_finite",
             "the REML deviance is not finite at any variance ratio tried (" + std::to_string(v.evaluations) +
                 " tried): the records leave no residual variance to estimate, or the equations are "
                 "singular",
             true});
    } else if (reml && v.non_finite_evaluations > 0) {
        problems.push_back(
            {"deviance_not_finite",
             "the REML deviance was not finite at " + std::to_string(v.non_finite_evaluations) + " of the " +
                 std::to_string(v.evaluations) + " variance ratios tried; the estimate comes from the others",
             false});
    }
    // Not fatal, because the convergence check below still judges the solution itself.
    if (!solution.preconditioner_factorised)
        problems.push_back({"preconditioner_failed",
                            "the Cholesky factorisation of the genotyped lines' block failed at λ = " +
                                short_figure(v.lambda) + "; the solver used its diagonal instead",
                            false});
    // The 1e-09 in the message repeats the tolerance fit_trait passes to the solver; the two must
    // change together.
    if (!solution.converged)
        problems.push_back({"solver_not_converged",
                            "the solver stopped after " + std::to_string(solution.iterations) +
                                " iterations with a relative residual of " +
                                short_figure(solution.relative_residual) +
                                " (1e-09 is needed): the breeding values cannot be trusted",
                            true});
    if (reml && v.iteration_limit)
        problems.push_back({"reml_iteration_limit",
                            "the variance search stopped at its limit of " +
                                std::to_string(settings.search.max_iterations) +
                                " iterations before reaching its tolerance; λ = " + short_figure(v.lambda),
                            false});
    // A bound means something only when the deviance is finite. Heritability is 2 / (2 + λ), so λ
    // = 0.01 gives 0.995 and λ = 1000 gives 0.002, which is why the two bounds carry opposite
    // warnings.
    if (reml && std::isfinite(v.deviance) && (v.at_lowest || v.at_highest))
        problems.push_back(
            {"reml_at_bound",
             "the variance ratio λ stopped at the " + std::string(v.at_lowest ? "lower" : "upper") +
                 " bound of its search (" +
                 short_figure(v.at_lowest ? settings.search.lowest_lambda : settings.search.highest_lambda) +
                 "): " +
                 (v.at_lowest ? "the records leave almost no residual, so heritability is overstated"
                              : "the records show almost no genetic variance, so the breeding values are "
                                "little more than the mean"),
             false});
    return problems;
}

// Gives an empty list when every refit converged, otherwise a single warning that never costs the
// trait its model.
std::vector<training_problem> validation_problems(std::size_t unconverged, std::size_t refits) {
    if (unconverged == 0) return {};
    return {{"validation_not_converged",
             std::to_string(unconverged) + " of " + std::to_string(refits) +
                 " held-out refits stopped before the solver converged: the validation figures are less sure",
             false}};
}

// Every fatal problem built here has a message, so an empty result means that none was fatal.
std::string fatal_reason(const std::vector<training_problem>& problems) {
    for (const training_problem& p : problems)
        if (p.fatal) return p.message;
    return {};
}

}  // namespace tandura::train
