// An upper bound on the best plan's gain − λ f, over every eligible cross, whatever the solver found.
//
// f is convex, so for any contributions c₀ (the plan found), f(c) ≥ 2 gᵀc − f(c₀) with g = K c₀: with that
// tangent each cross e = (i, j) contributes the linear weight w_e = s_e / N − λ (g_i + g_j) / N, plus the
// constant λ f(c₀). The rest is the Lagrangian relaxation of the use limits b_i: for any y ≥ 0
//     max gain − λ f ≤ λ f(c₀) + Σ_i b_i y_i + (sum of the N largest w_e − y_i − y_j),
// minimums and required crosses left out (relaxing them only raises the bound). y is fitted by subgradient
// steps on the crosses the solver considered; the bound is then evaluated over all eligible crosses.
#pragma once

#include <cstdint>
#include <span>

#include "pair_selection.hpp"

namespace tandura::engine::model {

struct bound_inputs {
    std::size_t crosses = 0;
    std::span<const line_pair> edges;         // every eligible cross, lines as positions
    std::span<const double> scores;           // per edge
    std::span<const std::uint8_t> barred;     // per edge: 1 where it is known to break the kinship cap
    std::span<const double> field;            // g = K c₀ per position
    std::span<const std::uint32_t> max_uses;  // per position
    double coancestry = 0.0;                  // f(c₀)
    double weight = 0.0;                      // λ
};

// `working`: the edges the multipliers are fitted on; `target`: the plan's own gain − λ f (for step sizes).
[[nodiscard]] double plan_upper_bound(const bound_inputs& in, std::span<const std::uint32_t> working,
                                      double target);

}  // namespace tandura::engine::model
