// Ranking of candidate parent pairs against weighted trait objectives.
//
// The pairs come as an explicit list or as a pool: every unordered pair of the pool's lines, each line with
// every later one and the earlier as parent A. Both are judged alike. An eligible pair has both lines known
// and different, both accepted parents for every objective trait, is not a recorded historical cross (unless
// the options let those in) and was not listed before (in either order). For each objective trait t, with the
// bundle's mean m_t and genetic SD s_t of cross means among eligible parents:
//     μ_I   = Σ_t w_t · sign_t · (mean_t − m_t) / s_t / Σ_t w_t,   sign_t = +1 to maximize, −1 to minimize
//     score = μ_I (criterion "mean"), or μ_I + i(p) · σ_I (criterion "usefulness"; i(p) the selection
//             intensity of fraction p)
// with σ_I the progeny SD of that standardised index within the cross (selection_index.hpp), covariances
// between the traits included; for one trait σ_I is that trait's progeny SD over s_t, so its score is its
// usefulness standardised. A pair scores the same in any list or pool. Pairs are ordered by score, highest
// first; equal scores keep submission order. With a cap on parent uses the pairs are taken greedily in that
// order, a pair skipped when either parent already appears in the cap's number of chosen pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cross_estimates.hpp"
#include "pair_selection.hpp"
#include "prediction_model.hpp"
#include "trait_table.hpp"

namespace tandura::engine::model {

// The formula as the bundle's metadata states it (written by the trainer, served from the bundle as it is):
// for several traits the engine now ranks usefulness on the index's own spread, as described above.
inline constexpr const char* ranking_formula =
    "score = sum over objective traits of weight * sign * (value - mean) / sd / sum of weights; value = the "
    "predicted cross mean (criterion mean) or its usefulness, mean + sign * i * progeny SD, i the selection "
    "intensity of the selected fraction (criterion usefulness); mean and sd are the bundle's mean and "
    "genetic "
    "SD of cross means among eligible parents, so a pair scores the same in any pool; sign = +1 for "
    "maximize, -1 for minimize; weights default to 1; ties keep submission order; with max_uses_per_parent, "
    "pairs are taken greedily in score order, skipping a pair whose parent was already used that many times";

enum class criterion : std::uint8_t { mean, usefulness };

struct candidate {
    std::uint32_t a = no_line;  // line index, or no_line when the id names no reference line
    std::uint32_t b = no_line;
};

struct objective {
    std::size_t t = 0;  // position in the bundle's trait table
    direction d = direction::maximize;
    double weight = 1.0;
};

struct rank_options {
    criterion by = criterion::mean;
    double selected_fraction = default_selected_fraction;
    std::size_t limit = 20;
    std::size_t max_uses_per_parent = 0;  // 0: no cap
    // Off only to score recorded crosses themselves (how well the model orders the programme's own families).
    bool exclude_historical = true;
};

struct ranked_candidate {
    std::uint32_t a = no_line;  // parent A as submitted
    std::uint32_t b = no_line;
    double score = 0.0;
    // σ_I, the progeny SD of the standardised index, where the score used it (usefulness of several traits).
    std::optional<double> index_progeny_sd;
};

struct ranking {
    std::size_t eligible_count = 0;
    std::vector<ranked_candidate> best;
    std::vector<trait_estimate> estimates;  // of best[r] for objective c at r * objectives + c
};

[[nodiscard]] ranking rank_candidates(const prediction_model& model, std::span<const candidate> candidates,
                                      std::span<const objective> objectives, const rank_options& options);
// `pool`: line indices (no_line for unknown ids) in the order given.
[[nodiscard]] ranking rank_pool(const prediction_model& model, std::span<const std::uint32_t> pool,
                                std::span<const objective> objectives, const rank_options& options);

// The pieces a crossing plan shares with ranking, so both judge and describe a pair alike.
// A line accepted as a parent for every objective trait.
[[nodiscard]] bool eligible_parent(const prediction_model& model, std::uint32_t line,
                                   std::span<const objective> objectives);
// The pool's eligible pairs (historical crosses left out) in its expansion order.
[[nodiscard]] std::vector<line_pair> eligible_pool_pairs(const prediction_model& model,
                                                         std::span<const std::uint32_t> pool,
                                                         std::span<const objective> objectives);
// Each eligible pair's score as ranking screens it (by the pool-wide product).
[[nodiscard]] std::vector<double> pair_scores(const prediction_model& model, std::span<const line_pair> pairs,
                                              std::span<const objective> objectives,
                                              const rank_options& options);
// The rows ranking reports for these pairs, in the given order, scores recomputed from each pair's own sums.
[[nodiscard]] ranking describe_pairs(const prediction_model& model, std::span<const line_pair> pairs,
                                     std::span<const objective> objectives, const rank_options& options);

}  // namespace tandura::engine::model
