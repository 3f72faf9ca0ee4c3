// The standardised selection differential of truncation selection on a normal trait.
#pragma once

namespace tandura::engine::model {

// Selecting the best fraction p of a normal population moves its mean by i(p) standard deviations:
// i(p) = φ(z) / p with z the upper p-quantile of the standard normal (i(0.1) ≈ 1.755). p in (0, 1).
[[nodiscard]] double selection_intensity(double selected_fraction) noexcept;

}  // namespace tandura::engine::model
