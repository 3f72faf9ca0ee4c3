// Line folds, their refits, and r, its interval and MAE against the baseline.
#include "line_validation.hpp"

#include <algorithm>
#include <cmath>

#include "cross_validation.hpp"
#include "statistics.hpp"

namespace tandura::train {

// The fit's levels stand for environments, so only deviations from them are carried over. With
// fit.mean 5, two parts of share 0.5, values 6.0 and 4.4 and levels 5.2 and 4.0, the result is 5 +
// 0.5 × 0.8 + 0.5 × 0.4 = 5.6.
std::optional<double> trial_adjusted_mean(const trait_records& records, std::size_t record,
                                          const mme_solution& fit) {
    const auto part_deviation = [&](std::uint32_t group, double value) -> std::optional<double> {
        if (group >= fit.level.size() || !std::isfinite(fit.level[group])) return std::nullopt;
        return value - fit.level[group];
    };
    // Without parts the whole record counts as one part of group 0 with share 1.
    if (records.parts.empty()) {
        const auto deviation = part_deviation(0, records.value[record]);
        if (!deviation) return std::nullopt;
        return fit.mean + *deviation;
    }
    double adjusted = fit.mean;
    for (const group_part& part : records.parts[record]) {
        const auto deviation = part_deviation(part.group, part.value);
        // One part without a level rejects the whole record; the remaining shares are not rescaled
        // to fill the gap.
        if (!deviation) return std::nullopt;
        adjusted += part.share * *deviation;
    }
    return adjusted;
}

namespace {

// The mean adjusted value of the records a refit was made from; nothing when none can be adjusted.
std::optional<double> mean_adjusted(const trait_records& kept, const mme_solution& refit) {
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (const auto adjusted = trial_adjusted_mean(kept, i, refit)) {
            sum += *adjusted;
            ++count;
        }
    // Records that could not be adjusted are in neither sum nor count, so this guards against 0/0.
    if (count == 0) return std::nullopt;
    return sum / static_cast<double>(count);
}

}  // namespace

line_predictions line_cross_validate(const single_step_relationships& relationships,
                                     const trait_records& records, double lambda, const mme_solution& full,
                                     std::size_t folds, std::uint64_t seed, std::size_t max_iterations) {
    line_predictions out;
    const std::vector<std::size_t> labels = fold_labels(records.size(), folds, seed);
    for (std::size_t fold = 0; fold < folds; ++fold) {
        std::vector<std::uint8_t> masked(records.size(), 0);
        for (std::size_t i = 0; i < records.size(); ++i) masked[i] = labels[i] == fold ? 1 : 0;
        const auto held = static_cast<std::size_t>(std::count(masked.begin(), masked.end(), 1));
        // An empty fold would only repeat the full fit, and a fold holding everything leaves
        // nothing to fit. With more folds than records some are always empty. Skipped folds do not
        // count as refits.
        if (held == 0 || held == records.size()) continue;
        const trait_records kept = without(records, masked);
        const mixed_model_equations equations(relationships, kept);
        const mme_solution refit = equations.solve(lambda, &full, 1e-9, max_iterations);
        ++out.refits;
        // An unconverged refit still supplies predictions; this count is how the caller learns of
        // it.
        if (!refit.converged) ++out.unconverged_refits;

        const std::optional<double> baseline = mean_adjusted(kept, refit);
        if (!baseline) continue;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (masked[i] == 0) continue;
            // A line whose only trials are held out with it has no level to be adjusted by.
            const auto adjusted = trial_adjusted_mean(records, i, refit);
            if (!adjusted) continue;
            // The three vectors grow together, and only after the adjustment succeeded, so one
            // index means the same held-out line in each.
            out.predicted.push_back(refit.mean + refit.u(records.individual[i]));
            out.observed.push_back(*adjusted);
            out.baseline.push_back(*baseline);
        }
    }
    return out;
}

line_level_figures summarise_lines(const line_predictions& predictions, std::size_t folds) {
    line_level_figures figures;
    figures.folds = folds;
    figures.lines = predictions.predicted.size();
    // Below three lines the figures stay NaN and only the counts are filled in.
    if (figures.lines < 3) return figures;
    figures.r = pearson(predictions.predicted, predictions.observed);
    figures.mae = mean_absolute_error(predictions.predicted, predictions.observed);
    figures.baseline_mae = mean_absolute_error(predictions.baseline, predictions.observed);
    // At three lines the width would divide by zero, and atanh is infinite at ±1. With 28 lines
    // and r = 0.5, z is 0.549 and the half width 1.96 / 5 = 0.392, giving about 0.156 to 0.736.
    if (figures.lines >= 4 && std::isfinite(figures.r) && std::abs(figures.r) < 1.0) {
        const double z = std::atanh(figures.r);
        const double half_width = 1.959963984540054 / std::sqrt(static_cast<double>(figures.lines) - 3.0);
        figures.r_low = std::tanh(z - half_width);
        figures.r_high = std::tanh(z + half_width);
    }
    return figures;
}

}  // namespace tandura::train
