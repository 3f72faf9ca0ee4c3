// A cross's progeny variances and within-cross correlations from one set of quadratic forms.
#include "genetic_correlations.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tandura::engine::model {

cross_spread within_cross_spread(const prediction_model& model, std::span<const std::size_t> traits,
                                 std::uint32_t a, std::uint32_t b) {
    const std::size_t n = traits.size();
    // Each trait's own effects without its spread scale first, then the sums of every pair in SD units.
    std::vector<std::vector<double>> sums;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const double si = 1.0 / model.scale(traits[i]).sd;
            const double sj = 1.0 / model.scale(traits[j]).sd;
            const std::span<const double> ei = model.marker_effects(traits[i]);
            const std::span<const double> ej = model.marker_effects(traits[j]);
            std::vector<double> sum(ei.size());
            for (std::size_t k = 0; k < sum.size(); ++k) sum[k] = si * ei[k] + sj * ej[k];
            sums.push_back(std::move(sum));
        }
    }
    std::vector<effect_vector> vectors;
    vectors.reserve(n + sums.size());
    for (std::size_t t : traits) vectors.push_back({model.marker_effects(t), 1.0});
    for (const std::vector<double>& sum : sums) vectors.push_back({sum, 1.0});
    const std::pair<std::uint32_t, std::uint32_t> pair{a, b};
    std::vector<double> forms(vectors.size());
    model.progeny_variances(vectors, {&pair, 1}, forms);

    cross_spread out;
    // A vector's form is the same in any group of vectors, and scaling it afterwards is what the scaled
    // vector would have given: these are the trait's progeny variances to the last bit.
    for (std::size_t i = 0; i < n; ++i)
        out.variances.push_back(model.scale(traits[i]).spread_scale * forms[i]);
    std::size_t k = n;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j, ++k) {
            if (!(forms[i] > 0.0) || !(forms[j] > 0.0)) {
                out.correlations.emplace_back();
                continue;
            }
            const double si = model.scale(traits[i]).sd;
            const double sj = model.scale(traits[j]).sd;
            const double covariance =
                si * sj * (forms[k] - forms[i] / (si * si) - forms[j] / (sj * sj)) / 2.0;
            out.correlations.emplace_back(std::clamp(covariance / std::sqrt(forms[i] * forms[j]), -1.0, 1.0));
        }
    }
    return out;
}

}  // namespace tandura::engine::model
