// The within-cross genetic correlations of traits: how the traits segregate together among a cross's inbred
// progeny, from the same marker effects and linkage kernel as each trait's progeny SD.
//
// With a_t = β_t (x_A − x_B) / 2, the progeny covariance of traits t and u is a_tᵀ K a_u (times √(κ_t κ_u),
// which the correlation does not see). It is read off quadratic forms by polarisation, on effects put in
// units of each trait's SD of cross means so that no trait's units swamp another's: with b_t = a_t / sd_t,
// a_tᵀ K a_u = sd_t sd_u ((b_t + b_u)ᵀ K (b_t + b_u) − b_tᵀ K b_t − b_uᵀ K b_u) / 2. The traits' own forms
// come from the same pass, so a cross's variances and correlations cost one pass along the genome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "prediction_model.hpp"

namespace tandura::engine::model {

struct cross_spread {
    // Per trait: the progeny variance, spread scale applied, exactly as progeny_variances gives it.
    std::vector<double> variances;
    // For every pair of traits in their order ((0,1), (0,2), ..., (1,2), ...): the correlation, or nothing
    // where a trait does not segregate in the cross.
    std::vector<std::optional<double>> correlations;
};

// Of the cross of lines a and b, both eligible for every trait of `traits`.
[[nodiscard]] cross_spread within_cross_spread(const prediction_model& model,
                                               std::span<const std::size_t> traits, std::uint32_t a,
                                               std::uint32_t b);

}  // namespace tandura::engine::model
