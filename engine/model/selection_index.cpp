// Marker effects of the standardised index: each trait's effects in the score's own units, summed.
#include "selection_index.hpp"

#include <cmath>

namespace tandura::engine::model {

// The mean m_t of the score does not enter here, because a constant shift leaves the variation
// within a cross unchanged. The weights must sum to more than zero and each scale's sd must be
// nonzero, since both divide.
std::vector<double> index_marker_effects(const prediction_model& model,
                                         std::span<const objective> objectives) {
    double weights = 0.0;
    for (const objective& o : objectives) weights += o.weight;
    std::vector<double> index(model.marker_count(), 0.0);
    for (const objective& o : objectives) {
        const trait_scale& scale = model.scale(o.t);
        const double sign = o.d == direction::maximize ? 1.0 : -1.0;
        // Weights 2 and 1, spread scales 4 and 1 and sds 2 and 0.5, the second trait minimized,
        // give factors of about 0.667 and −0.667.
        const double factor = sign * o.weight * std::sqrt(scale.spread_scale) / (weights * scale.sd);
        const std::span<const double> effects = model.marker_effects(o.t);
        for (std::size_t j = 0; j < index.size(); ++j) index[j] += factor * effects[j];
    }
    return index;
}

}  // namespace tandura::engine::model
