// The best pairs by score: the first `limit` in score order, or a greedy walk of that order under a cap on
// each parent's uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tandura::engine::model {

using line_pair = std::pair<std::uint32_t, std::uint32_t>;

// Positions of the chosen pairs, in score order: highest first, equal scores by position. With `max_uses`
// above 0 a pair is passed over when either parent is already in that many chosen pairs. Lines are indices
// below `line_count`.
[[nodiscard]] std::vector<std::uint32_t> choose_pairs(std::span<const line_pair> pairs,
                                                      std::span<const double> scores, std::size_t limit,
                                                      std::size_t max_uses, std::size_t line_count);

}  // namespace tandura::engine::model
