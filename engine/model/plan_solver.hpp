// Choosing N crosses from candidate pairs: the gain (mean score of the crosses) against the plan's group
// coancestry f = cᵀKc, c_i = uses_i / 2N, under per-parent use limits and crosses that must be in.
//
// Each plan maximises gain − λ f (λ ≥ 0), or the gain with f at most a target. Small problems are solved
// exactly by branch and bound: f is convex, so at any partial plan with contributions c_p,
//     f(c) ≥ f(c_p) + Σ_{crosses still to add} (g_i + g_j) / N,   g = K c_p,
// and the remaining crosses' weights s_e / N − λ (g_i + g_j) / N bound what they can add. Larger problems
// start from a greedy plan (each step the cross that adds most) and swap one cross for another while that
// improves the plan; plan_bound.hpp then says how far from the optimum it can be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pair_selection.hpp"

namespace tandura::engine::model {

// Lines are local indices 0..lines-1.
struct plan_graph {
    std::size_t crosses = 0;  // N
    std::size_t lines = 0;
    std::vector<line_pair> edges;         // candidate crosses
    std::vector<double> scores;           // per edge
    std::vector<double> kinship;          // lines × lines
    std::vector<std::uint32_t> min_uses;  // per line
    std::vector<std::uint32_t> max_uses;  // per line
    std::vector<std::uint32_t> forced;    // edges that must be in the plan
};

struct plan_goal {
    double weight = 0.0;                   // λ
    std::optional<double> coancestry_max;  // instead of the weight: f at most this
};

struct plan_choice {
    bool found = false;
    bool exact = false;  // proven optimal for its goal
    std::vector<std::uint32_t> edges;
    double gain = 0.0;        // Σ s_e / N
    double coancestry = 0.0;  // f
};

// Branch and bound is tried when the candidate crosses are at most this many.
inline constexpr std::size_t exact_edge_limit = 400;

[[nodiscard]] plan_choice solve_plan(const plan_graph& graph, const plan_goal& goal,
                                     const plan_choice* start = nullptr);

// f of a set of edges.
[[nodiscard]] double group_coancestry(const plan_graph& graph, const std::vector<std::uint32_t>& edges);

}  // namespace tandura::engine::model
