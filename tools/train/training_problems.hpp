// What went wrong in fitting one trait, said in words: the solver that did not converge, the variance search
// that stopped at its limit or on a bound, a deviance that could not be computed, a preconditioner without
// its factor. A problem that leaves the fit meaningless leaves the trait without a model.
#pragma once

#include <string>
#include <vector>

#include "line_validation.hpp"
#include "trait_fit.hpp"

namespace tandura::train {

struct training_problem {
    std::string code;  // solver_not_converged, preconditioner_failed, reml_iteration_limit, reml_at_bound,
                       // deviance_not_finite, validation_not_converged
    std::string message;
    bool fatal = false;  // the trait is left without a model, this message its reason
};

// The problems of a trait's full fit, given the settings it was made with (REML ran unless `reml` is false).
[[nodiscard]] std::vector<training_problem> fit_problems(const trait_fit& fit, const fit_settings& settings,
                                                         bool reml = true);

// Held-out refits that stopped before converging, out of how many: their figures are less sure.
[[nodiscard]] std::vector<training_problem> validation_problems(std::size_t unconverged, std::size_t refits);

// The reason a trait is left without a model: the first fatal problem's message, or empty.
[[nodiscard]] std::string fatal_reason(const std::vector<training_problem>& problems);

}  // namespace tandura::train
