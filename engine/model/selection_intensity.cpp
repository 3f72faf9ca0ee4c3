// Selection intensity from the normal quantile: a rational first guess refined by Newton steps on erfc.
#include "selection_intensity.hpp"

#include <cmath>
#include <numbers>

namespace tandura::engine::model {
namespace {

double normal_density(double z) noexcept {
    return std::exp(-0.5 * z * z) / std::sqrt(2.0 * std::numbers::pi);
}

// P(Z > z).
double upper_tail(double z) noexcept {
    return 0.5 * std::erfc(z / std::numbers::sqrt2);
}

// The z with P(Z > z) = p. The start is the classic two-coefficient rational approximation (error < 5e-3);
// Newton's steps on the tail probability then reach full precision.
double upper_quantile(double p) noexcept {
    const double q = p < 0.5 ? p : 1.0 - p;
    const double t = std::sqrt(-2.0 * std::log(q));
    double z = t - (2.515517 + 0.802853 * t + 0.010328 * t * t) /
                       (1.0 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
    if (p > 0.5) z = -z;
    for (int step = 0; step < 4; ++step) z += (upper_tail(z) - p) / normal_density(z);
    return z;
}

}  // namespace

double selection_intensity(double selected_fraction) noexcept {
    return normal_density(upper_quantile(selected_fraction)) / selected_fraction;
}

}  // namespace tandura::engine::model
