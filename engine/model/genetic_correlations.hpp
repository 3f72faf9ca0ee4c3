// The within-cross genetic correlations of traits: how the traits segregate together among a cross's inbred
// progeny, from the same marker effects and linkage kernel as each trait's progeny SD.
//
// With a_t = β_t (x_A − x_B) / 2, the progeny covariance of traits t and u is a_tᵀ K a_u (times √(κ_t κ_u),
// which the correlation does not see). It is read off quadratic forms by polarisation on the effects scaled
// to unit progeny variance, so that no trait's units swamp another's: with â_t = a_t / σ_t,
// ρ_tu = (â_t + â_u)ᵀ K (â_t + â_u) / 2 − 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "prediction_model.hpp"

namespace tandura::engine::model {

// For every pair of `traits` in their order ((0,1), (0,2), ..., (1,2), ...): the correlation within the cross
// of lines a and b (both eligible for every trait), or nothing where a trait does not segregate in it.
[[nodiscard]] std::vector<std::optional<double>> within_cross_correlations(
    const prediction_model& model, std::span<const std::size_t> traits, std::uint32_t a, std::uint32_t b);

}  // namespace tandura::engine::model
