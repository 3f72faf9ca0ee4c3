// Subgradient steps on the use-limit multipliers, each fit checked over every eligible cross.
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

// A cross's reduced weight w_e − y_i − y_j.
double reduced_weight(const bound_inputs& in, std::span<const double> y, std::uint32_t e) {
    const auto n = static_cast<double>(in.crosses);
    const auto [i, j] = in.edges[e];
    return in.scores[e] / n - in.weight * (in.field[i] + in.field[j]) / n - y[i] - y[j];
}

// The dual value over every cross, and the crosses that make up its N largest reduced weights (a second
// pass finds them, so no index of every cross is kept).
double full_value(const bound_inputs& in, std::span<const double> y, std::vector<double>& reduced,
                  std::vector<std::uint32_t>& top) {
    const double value = dual_value(in, y, {}, reduced, nullptr);
    top.clear();
    if (!std::isfinite(value)) return value;
    // dual_value left the N-th largest at position N − 1.
    const double threshold = reduced[in.crosses - 1];
    for (std::uint32_t e = 0; e < in.edges.size() && top.size() < 2 * in.crosses; ++e) {
        if (in.barred[e] == 0 && reduced_weight(in, y, e) >= threshold) top.push_back(e);
    }
    return value;
}

// Subgradient steps from y on the multipliers over `fit` (every cross when empty); y ends at the best found.
void fit_multipliers(const bound_inputs& in, std::span<const std::uint32_t> fit, double target, int steps,
                     std::vector<double>& y, std::vector<double>& reduced,
                     std::vector<std::uint32_t>& degree) {
    const std::size_t lines = y.size();
    std::vector<double> best_y = y;
    double best = dual_value(in, y, fit, reduced, &degree);
    double step_scale = 1.0;
    int stalled = 0;
    for (int iteration = 0; iteration < steps && std::isfinite(best); ++iteration) {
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
    y = std::move(best_y);
}

}  // namespace

double plan_upper_bound(const bound_inputs& in, std::span<const std::uint32_t> working, double target) {
    const std::size_t lines = in.field.size();
    std::vector<double> y(lines, 0.0);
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
    // Fitted on the working crosses, then checked over all: crosses outside the working set that reach the
    // N largest join it and the multipliers are fitted again (a few rounds; each bound found is valid).
    std::vector<std::uint8_t> in_working(in.edges.size(), 0);
    for (std::uint32_t e : strongest) in_working[e] = 1;
    const std::vector<double> zero(lines, 0.0);
    double bound = dual_value(in, zero, {}, reduced, nullptr);
    std::vector<std::uint32_t> top;
    for (int round = 0; round < 10; ++round) {
        const std::span<const std::uint32_t> fit = strongest.size() >= in.crosses
                                                       ? std::span<const std::uint32_t>(strongest)
                                                       : std::span<const std::uint32_t>{};
        fit_multipliers(in, fit, target, round == 0 ? 100 : 40, y, reduced, degree);
        bound = std::min(bound, full_value(in, y, reduced, top));
        std::size_t added = 0;
        for (std::uint32_t e : top) {
            if (in_working[e] != 0) continue;
            in_working[e] = 1;
            strongest.push_back(e);
            ++added;
        }
        if (added == 0 || fit.empty()) break;
    }
    return bound;
}

}  // namespace tandura::engine::model
