// The standardised selection index of a weighted objective, as marker effects of its own.
//
// The score's mean part is I = Σ_t s_t w_t (g_t − m_t) / (W sd_t) (s_t = ±1 by direction, W = Σ_t w_t, sd_t
// the bundle's SD of cross means), so within a cross the index segregates with the marker effects
//     β_I = Σ_t s_t w_t √κ_t β_t / (W sd_t),
// κ_t the trait's spread scale (which multiplies a trait's progeny variance, so its effects carry its root).
// Its progeny variance σ²_I is then one quadratic form, covariances between the traits within the cross
// included, at the cost of one trait.
#pragma once

#include <span>
#include <vector>

#include "prediction_model.hpp"
#include "ranking.hpp"

namespace tandura::engine::model {

// β_I, one effect per marker; its progeny variance needs no further scale.
[[nodiscard]] std::vector<double> index_marker_effects(const prediction_model& model,
                                                       std::span<const objective> objectives);

}  // namespace tandura::engine::model
