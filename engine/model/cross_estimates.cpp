// Cross means, progeny SDs and usefulness for a list of pairs.
#include "cross_estimates.hpp"

#include <cmath>
#include <vector>

namespace tandura::engine::model {

void estimate_pairs(const prediction_model& model, std::span<const std::size_t> traits,
                    std::span<const direction> better, double intensity,
                    std::span<const std::pair<std::uint32_t, std::uint32_t>> pairs,
                    std::span<trait_estimate> out) {
    const std::size_t width = traits.size();
    std::vector<double> variance(pairs.size() * width);
    model.progeny_variances(traits, pairs, variance);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        for (std::size_t c = 0; c < width; ++c) {
            trait_estimate& e = out[k * width + c];
            e.mean = model.predict(traits[c], pairs[k].first, pairs[k].second);
            e.progeny_sd = std::sqrt(variance[k * width + c]);
            e.better = better[c];
            e.usefulness = usefulness(e.mean, e.progeny_sd, better[c], intensity);
        }
    }
}

}  // namespace tandura::engine::model
