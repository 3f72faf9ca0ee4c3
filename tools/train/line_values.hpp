// Every line's breeding value for one trait, where the records can say something about it.
//
// The single-step equations give every individual of the pedigree a solution; one that no record reaches
// (no record of its own, none among its pedigree relatives, not genotyped while a genotyped line has one)
// is left at the mean by the prior alone, which is no estimate. Such lines get none.
//
// Reliabilities are not given: they need the diagonal of the inverse of the coefficient matrix (PEV), and
// the equations are solved by conjugate gradients without ever forming or factorising that matrix whole.
#pragma once

#include <optional>
#include <vector>

#include "single_step.hpp"

namespace tandura::train {

// Per pedigree position: the solution's mean plus the line's u, or nothing where no record reaches it.
[[nodiscard]] std::vector<std::optional<double>> informed_breeding_values(
    const single_step_relationships& relationships, const trait_records& records,
    const mme_solution& solution);

}  // namespace tandura::train
