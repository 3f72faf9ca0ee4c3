// Cross means, progeny SDs and usefulness for a list of pairs.
#include "cross_estimates.hpp"

#include <cmath>
#include <vector>

namespace tandura::engine::model {

// The variance must not be negative: its square root would be NaN, and usefulness would inherit
// it.
trait_estimate estimate_from_variance(const prediction_model& model, std::size_t t, direction better,
                                      double intensity, std::uint32_t a, std::uint32_t b, double variance) {
    trait_estimate e;
    e.mean = model.predict(t, a, b);
    e.progeny_sd = std::sqrt(variance);
    e.better = better;
    // With mean 10, variance 4 and intensity 1.5, the SD is 2, so usefulness is 13 when maximizing
    // and 7 when minimizing.
    e.usefulness = usefulness(e.mean, e.progeny_sd, better, intensity);
    return e;
}

// `better` needs an entry for each trait, and `out` room for pairs × traits estimates.
void estimate_pairs(const prediction_model& model, std::span<const std::size_t> traits,
                    std::span<const direction> better, double intensity,
                    std::span<const std::pair<std::uint32_t, std::uint32_t>> pairs,
                    std::span<trait_estimate> out) {
    const std::size_t width = traits.size();
    std::vector<double> variance(pairs.size() * width);
    // One call covers every pair and trait; the loops below only read its results.
    model.progeny_variances(traits, pairs, variance);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        for (std::size_t c = 0; c < width; ++c) {
            // With three traits, pair 2 and trait 1 share slot 7 in both arrays.
            out[k * width + c] =
                estimate_from_variance(model, traits[c], better[c], intensity, pairs[k].first,
                                       pairs[k].second, variance[k * width + c]);
        }
    }
}

}  // namespace tandura::engine::model
