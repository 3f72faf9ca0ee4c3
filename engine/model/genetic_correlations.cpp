// Within-cross correlations by polarisation of the linkage quadratic form.
#include "genetic_correlations.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tandura::engine::model {

std::vector<std::optional<double>> within_cross_correlations(const prediction_model& model,
                                                             std::span<const std::size_t> traits,
                                                             std::uint32_t a, std::uint32_t b) {
    const std::size_t n = traits.size();
    const std::pair<std::uint32_t, std::uint32_t> pair{a, b};
    // Each trait's form without its spread scale: the correlation is the same with it.
    std::vector<effect_vector> own;
    own.reserve(n);
    for (std::size_t t : traits) own.push_back({model.marker_effects(t), 1.0});
    std::vector<double> variance(n);
    model.progeny_variances(own, {&pair, 1}, variance);

    std::vector<std::optional<double>> out;
    std::vector<std::vector<double>> sums;
    std::vector<std::size_t> asked;  // positions in `out` of the sums formed
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            out.emplace_back();
            if (!(variance[i] > 0.0) || !(variance[j] > 0.0)) continue;
            const double si = 1.0 / std::sqrt(variance[i]);
            const double sj = 1.0 / std::sqrt(variance[j]);
            const std::span<const double> ei = model.marker_effects(traits[i]);
            const std::span<const double> ej = model.marker_effects(traits[j]);
            std::vector<double> sum(ei.size());
            for (std::size_t k = 0; k < sum.size(); ++k) sum[k] = si * ei[k] + sj * ej[k];
            sums.push_back(std::move(sum));
            asked.push_back(out.size() - 1);
        }
    }
    if (sums.empty()) return out;
    std::vector<effect_vector> vectors;
    vectors.reserve(sums.size());
    for (const std::vector<double>& sum : sums) vectors.push_back({sum, 1.0});
    std::vector<double> forms(sums.size());
    model.progeny_variances(vectors, {&pair, 1}, forms);
    for (std::size_t k = 0; k < asked.size(); ++k)
        out[asked[k]] = std::clamp(forms[k] / 2.0 - 1.0, -1.0, 1.0);
    return out;
}

}  // namespace tandura::engine::model
