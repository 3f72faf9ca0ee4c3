// Agreement figures between predictions and observations: MAE, Pearson and Spearman correlation.
#pragma once

#include <span>
#include <vector>

namespace tandura::train {

[[nodiscard]] double mean_of(std::span<const double> values) noexcept;
[[nodiscard]] double mean_absolute_error(std::span<const double> predicted,
                                         std::span<const double> observed) noexcept;
// NaN when either side has no spread (or fewer than two values): no correlation is defined then.
[[nodiscard]] double pearson(std::span<const double> x, std::span<const double> y) noexcept;
[[nodiscard]] double spearman(std::span<const double> x, std::span<const double> y);
// Ranks from 1, tied values sharing the mean of their positions.
[[nodiscard]] std::vector<double> average_ranks(std::span<const double> values);

}  // namespace tandura::train
