// Eligibility, standardised weighted scores and partial selection of the best candidate pairs.
#include "ranking.hpp"

#include <algorithm>
#include <cmath>

namespace tandura::engine::model {

ranking rank_candidates(const prediction_model& model, std::span<const candidate> candidates,
                        std::span<const objective> objectives, std::size_t limit) {
    ranking out;
    std::uint8_t required = 0;
    for (const objective& o : objectives)
        required = static_cast<std::uint8_t>(required | prediction_model::bit(o.t));

    std::vector<std::uint32_t> eligible;
    eligible.reserve(candidates.size());
    flat_pair_set seen(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const candidate c = candidates[i];
        if (c.a == no_line || c.b == no_line || c.a == c.b) continue;
        if ((model.eligible_traits(c.a) & model.eligible_traits(c.b) & required) != required) continue;
        if (model.is_historical(c.a, c.b)) continue;
        if (!seen.insert(c.a, c.b)) continue;
        eligible.push_back(static_cast<std::uint32_t>(i));
    }
    out.eligible_count = eligible.size();
    if (eligible.empty() || limit == 0) return out;

    double weight_sum = 0.0;
    for (const objective& o : objectives) weight_sum += o.weight;

    std::vector<double> scores(eligible.size(), 0.0);
    std::vector<double> values(eligible.size());
    for (const objective& o : objectives) {
        double sum = 0.0;
        for (std::size_t k = 0; k < eligible.size(); ++k) {
            const candidate c = candidates[eligible[k]];
            values[k] = model.predict(o.t, c.a, c.b);
            sum += values[k];
        }
        const double mean = sum / static_cast<double>(eligible.size());
        double squares = 0.0;
        for (double v : values) squares += (v - mean) * (v - mean);
        const double sd = std::sqrt(squares / static_cast<double>(eligible.size()));
        if (!(sd > 0.0)) continue;  // every pair alike on this trait: it separates nothing
        const double factor = (o.d == direction::maximize ? 1.0 : -1.0) * o.weight / (sd * weight_sum);
        for (std::size_t k = 0; k < eligible.size(); ++k) scores[k] += factor * (values[k] - mean);
    }

    std::vector<std::uint32_t> order(eligible.size());
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    const auto better = [&](std::uint32_t x, std::uint32_t y) {
        if (scores[x] != scores[y]) return scores[x] > scores[y];
        return x < y;  // eligible keeps submission order
    };
    const std::size_t keep = std::min(limit, order.size());
    if (keep < order.size()) {
        std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(),
                         better);
    }
    std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), better);

    out.best.reserve(keep);
    for (std::size_t r = 0; r < keep; ++r) {
        const std::uint32_t k = order[r];
        ranked_candidate ranked;
        ranked.submission = eligible[k];
        ranked.score = scores[k];
        const candidate c = candidates[eligible[k]];
        for (const objective& o : objectives)
            ranked.predictions[index_of(o.t)] = model.predict(o.t, c.a, c.b);
        out.best.push_back(ranked);
    }
    return out;
}

}  // namespace tandura::engine::model
