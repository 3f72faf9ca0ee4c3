// Ranking of candidate parent pairs against weighted trait objectives.
//
// Eligible pair: both lines known, different, training parents of every objective trait, not a recorded
// historical cross, and not submitted before (in either order). For each objective trait t, over the eligible
// pairs only:
//     z_t(pair) = (prediction_t(pair) - mean_t) / sd_t      (population sd; z_t = 0 when sd_t = 0)
//     score(pair) = sum_t w_t * sign_t * z_t(pair) / sum_t w_t,   sign_t = +1 to maximize, -1 to minimize
// Pairs are ordered by score, highest first; equal scores keep submission order. Only the best `limit` are
// sorted (partial selection), so the cost is linear in the number of submitted pairs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "prediction_model.hpp"
#include "traits.hpp"

namespace tandura::engine::model {

inline constexpr const char* ranking_formula =
    "score = sum over objective traits of weight * sign * z / sum of weights; z = (prediction - mean) / sd "
    "over "
    "the eligible submitted pairs (population sd; z = 0 when sd = 0); sign = +1 for maximize, -1 for "
    "minimize; "
    "weights default to 1; ties keep submission order";

struct candidate {
    std::uint32_t a = no_line;  // line index, or no_line when the id names no reference line
    std::uint32_t b = no_line;
};

struct objective {
    trait t = trait::gy;
    direction d = direction::maximize;
    double weight = 1.0;
};

struct ranked_candidate {
    std::size_t submission = 0;  // position in the submitted list
    double score = 0.0;
    std::array<double, trait_count> predictions{};  // filled for the objective traits
};

struct ranking {
    std::size_t eligible_count = 0;
    std::vector<ranked_candidate> best;
};

[[nodiscard]] ranking rank_candidates(const prediction_model& model, std::span<const candidate> candidates,
                                      std::span<const objective> objectives, std::size_t limit);

}  // namespace tandura::engine::model
