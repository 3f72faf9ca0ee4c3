// Subgradient steps on the use-limit multipliers, then one evaluation over every eligible cross.
#include "plan_bound.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

namespace tandura::engine::model {
namespace {

// λ f(c₀) + Σ b_i y_i + the N largest reduced weights among `edges` (every edge when empty); the edges
// that make up that sum are counted per line into `degree` when it is given.
double dual_value(const bound_inputs& in, std::span<const double> y, std::span<const std::uint32_t> edges,
                  std::vector<double>& reduced, std::vector<std::uint32_t>* degree) {
    const auto n = static_cast<double>(in.crosses);
    const std::size_t count = edges.empty() ? in.edges.size() : edges.size();
    reduced.clear();
    std::vector<std::uint32_t> index;
    if (degree != nullptr) index.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t e = edges.empty() ? static_cast<std::uint32_t>(k) : edges[k];
        if (in.barred[e] != 0) continue;
        const auto [i, j] = in.edges[e];
        reduced.push_back(in.scores[e] / n - in.weight * (in.field[i] + in.field[j]) / n - y[i] - y[j]);
        if (degree != nullptr) index.push_back(e);
    }
    double value = in.weight * in.coancestry;
    for (std::size_t i = 0; i < y.size(); ++i) value += static_cast<double>(in.max_uses[i]) * y[i];
    if (reduced.size() < in.crosses) return std::numeric_limits<double>::infinity();
    std::vector<std::size_t> order;
    if (degree != nullptr) {
        order.resize(reduced.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(in.crosses - 1),
                         order.end(), [&](std::size_t a, std::size_t b) { return reduced[a] > reduced[b]; });
        std::fill(degree->begin(), degree->end(), 0);
        for (std::size_t r = 0; r < in.crosses; ++r) {
            value += reduced[order[r]];
            ++(*degree)[in.edges[index[order[r]]].first];
            ++(*degree)[in.edges[index[order[r]]].second];
        }
        return value;
    }
    std::nth_element(reduced.begin(), reduced.begin() + static_cast<std::ptrdiff_t>(in.crosses - 1),
                     reduced.end(), std::greater<>());
    for (std::size_t r = 0; r < in.crosses; ++r) value += reduced[r];
    return value;
}

}  // namespace

double plan_upper_bound(const bound_inputs& in, std::span<const std::uint32_t> working, double target) {
    const std::size_t lines = in.field.size();
    std::vector<double> y(lines, 0.0);
    std::vector<double> best_y = y;
    std::vector<double> reduced;
    std::vector<std::uint32_t> degree(lines, 0);
    // The multipliers are fitted on the working crosses with the largest tangent weights: the others stay
    // far below the N-th and only slow each step down.
    std::vector<std::uint32_t> strongest(working.begin(), working.end());
    const std::size_t kept = std::max<std::size_t>(20 * in.crosses, 5000);
    if (strongest.size() > kept) {
        const auto weight_of = [&](std::uint32_t e) {
            const auto [i, j] = in.edges[e];
            return in.scores[e] - in.weight * (in.field[i] + in.field[j]);
        };
        std::nth_element(strongest.begin(), strongest.begin() + static_cast<std::ptrdiff_t>(kept),
                         strongest.end(),
                         [&](std::uint32_t x, std::uint32_t y) { return weight_of(x) > weight_of(y); });
        strongest.resize(kept);
    }
    const std::span<const std::uint32_t> fit = strongest.size() >= in.crosses
                                                   ? std::span<const std::uint32_t>(strongest)
                                                   : std::span<const std::uint32_t>{};
    double best = dual_value(in, y, fit, reduced, &degree);
    double step_scale = 1.0;
    int stalled = 0;
    for (int iteration = 0; iteration < 100 && std::isfinite(best); ++iteration) {
        const double value = dual_value(in, y, fit, reduced, &degree);
        if (value < best - 1e-12 * std::abs(best)) {
            best = value;
            best_y = y;
            stalled = 0;
        } else if (++stalled >= 5) {
            step_scale /= 2.0;
            stalled = 0;
            if (step_scale < 1e-4) break;
        }
        double norm = 0.0;
        for (std::size_t i = 0; i < lines; ++i) {
            const double g = static_cast<double>(in.max_uses[i]) - degree[i];
            if (y[i] > 0.0 || g < 0.0) norm += g * g;
        }
        if (norm == 0.0) break;  // the top N crosses keep every limit: the relaxation is tight here
        const double gap = std::max(value - target, 1e-9 * (1.0 + std::abs(target)));
        const double step = step_scale * gap / norm;
        for (std::size_t i = 0; i < lines; ++i)
            y[i] = std::max(0.0, y[i] - step * (static_cast<double>(in.max_uses[i]) - degree[i]));
    }
    // Valid for any y ≥ 0: the fitted multipliers and none at all, over every edge.
    const double fitted = dual_value(in, best_y, {}, reduced, nullptr);
    const std::vector<double> zero(lines, 0.0);
    return std::min(fitted, dual_value(in, zero, {}, reduced, nullptr));
}

}  // namespace tandura::engine::model
