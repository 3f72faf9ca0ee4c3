// Historical crosses, masked refits and the figures drawn from them.
#include "cross_validation.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "statistics.hpp"
#include "trait_fit.hpp"

namespace tandura::train {
namespace {

// The state is taken by reference and moved on by each call, so repeated calls on one variable
// walk through a single sequence fixed by its starting value. Additions and products wrap modulo
// 2^64, which is defined for unsigned integers.
std::uint64_t splitmix64(std::uint64_t& state) noexcept {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
}

// The two parents' values are averaged and added to the model's mean: with a mean of 10 and parent
// values of 2 and -1 the prediction is 10.5. A cross stores slots among the genotyped lines while
// u is indexed by pedigree position, hence the lookup through genotyped.
double cross_prediction(const single_step_relationships& relationships, const mme_solution& solution,
                        const historical_cross& cross) {
    return solution.mean + 0.5 * (solution.u(relationships.genotyped[cross.a]) +
                                  solution.u(relationships.genotyped[cross.b]));
}

// Appends rather than replaces, so successive folds or groups collect in one result. The four
// vectors must grow together, since entry i of each describes the same held-out cross; the
// baseline is repeated per cross for that reason.
void predict_into(held_out_predictions& out, const single_step_relationships& relationships,
                  const mme_solution& solution, const std::vector<historical_cross>& crosses,
                  const std::vector<std::size_t>& test, double baseline) {
    for (const std::size_t c : test) {
        out.predicted.push_back(cross_prediction(relationships, solution, crosses[c]));
        out.observed.push_back(crosses[c].observed);
        out.baseline.push_back(baseline);
        out.pairs.emplace_back(crosses[c].a, crosses[c].b);
    }
}

// Each cross counts once, however many descendants it has. The zero for an empty selection avoids
// a division by zero; refit_and_predict returns before it could be used as a baseline.
double mean_observed(const std::vector<historical_cross>& crosses, const std::vector<std::size_t>& which) {
    double sum = 0.0;
    for (const std::size_t c : which) sum += crosses[c].observed;
    return which.empty() ? 0.0 : sum / static_cast<double>(which.size());
}

// One held-out fit: refitted without the masked records (from the full fit's solution), the test crosses
// predicted against the training crosses' mean. Nothing when either side is empty.
void refit_and_predict(held_out_predictions& out, const single_step_relationships& relationships,
                       const trait_records& records, const std::vector<std::uint8_t>& masked, double lambda,
                       const mme_solution& full, const std::vector<historical_cross>& crosses,
                       const std::vector<std::size_t>& test, const std::vector<std::size_t>& train) {
    if (test.empty() || train.empty()) return;
    const mixed_model_equations equations(relationships, without(records, masked));
    const mme_solution solution = equations.solve(lambda, &full);
    ++out.refits;
    // A solve that stopped short is counted, but its predictions are still added below.
    if (!solution.converged) ++out.unconverged_refits;
    predict_into(out, relationships, solution, crosses, test, mean_observed(crosses, train));
}

// Mean over the crosses that keep any descendant record of those records' mean.
double kept_mean_observed(const std::vector<historical_cross>& crosses, const trait_records& records,
                          const std::vector<std::uint8_t>& masked) {
    double total = 0.0;
    std::size_t count = 0;
    for (const historical_cross& cross : crosses) {
        double sum = 0.0;
        std::size_t n = 0;
        for (const std::uint32_t r : cross.descendant_records) {
            if (masked[r] != 0) continue;
            sum += records.value[r];
            ++n;
        }
        // A cross with all its records masked has no observed value left, so it is left out of the
        // mean instead of dividing by zero.
        if (n == 0) continue;
        // Averages within the cross first, so large families don't dominate: a cross with one kept
        // record of 4 and another with three averaging 6 give 5, not 5.5.
        total += sum / static_cast<double>(n);
        ++count;
    }
    return count == 0 ? 0.0 : total / static_cast<double>(count);
}

}  // namespace

// Kept records stay in their original order but close up, so indices into the full records, such
// as descendant_records, must not be used on the result.
trait_records without(const trait_records& records, const std::vector<std::uint8_t>& masked) {
    trait_records kept;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (masked[i] != 0) continue;
        kept.individual.push_back(records.individual[i]);
        kept.value.push_back(records.value[i]);
        kept.weight.push_back(records.weight[i]);
        // The parts are optional: when the source has none the result has none either, otherwise
        // they stay aligned with the other vectors.
        if (!records.parts.empty()) kept.parts.push_back(records.parts[i]);
    }
    return kept;
}

std::vector<std::size_t> fold_labels(std::size_t count, std::size_t folds, std::uint64_t seed) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::uint64_t state = seed;
    // Fisher-Yates shuffle from the end: position i - 1 swaps with a position from 0 to i - 1,
    // itself included. With zero or one item nothing is drawn.
    for (std::size_t i = count; i > 1; --i) {
        const auto j = static_cast<std::size_t>(splitmix64(state) % i);
        std::swap(order[i - 1], order[j]);
    }
    std::vector<std::size_t> labels(count);
    // Dealing the shuffled items in turn keeps fold sizes within one of each other: 7 items in 3
    // folds give 3, 2 and 2. The lower limit of 1 avoids a modulo by zero when folds is 0.
    for (std::size_t k = 0; k < count; ++k) labels[order[k]] = k % std::max<std::size_t>(1, folds);
    return labels;
}

std::vector<historical_cross> historical_crosses(const single_step_relationships& relationships,
                                                 const trait_records& records,
                                                 const std::vector<std::array<std::int32_t, 2>>& parents) {
    // Inverse of genotyped: from pedigree position to slot, with -1 for lines that have no
    // genotype.
    std::vector<std::int32_t> slot(relationships.pedigree.size(), -1);
    for (std::size_t s = 0; s < relationships.genotyped.size(); ++s)
        slot[relationships.genotyped[s]] = static_cast<std::int32_t>(s);
    // The ordered map returns crosses sorted by slot pair, whatever the order of the records. Fold
    // labels are given by position in that list, so this order is part of what makes the folds
    // repeatable.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint32_t>> grouped;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto [p, q] = parents[i];
        // The checks for an absent parent come first, so that p and q index slot only when they
        // are known. Selfed lines are dropped too, as a cross needs two distinct parents.
        if (p == unknown_parent || q == unknown_parent || p == q || slot[p] < 0 || slot[q] < 0) continue;
        // Ordering the slots merges reciprocal crosses: parents in slots 7 and 3 land under {3, 7}
        // whichever is listed first.
        const auto a = static_cast<std::uint32_t>(std::min(slot[p], slot[q]));
        const auto b = static_cast<std::uint32_t>(std::max(slot[p], slot[q]));
        grouped[{a, b}].push_back(static_cast<std::uint32_t>(i));
    }
    std::vector<historical_cross> out;
    for (auto& [pair, descendants] : grouped) {
        double sum = 0.0;
        for (const std::uint32_t r : descendants) sum += records.value[r];
        // Braced initialisers are evaluated left to right, so the size is read before the vector
        // is moved away. It is at least 1, because a group is created only when a record is added
        // to it.
        out.push_back(
            {pair.first, pair.second, sum / static_cast<double>(descendants.size()), std::move(descendants)});
    }
    return out;
}

held_out_predictions cross_validate(const single_step_relationships& relationships,
                                    const trait_records& records,
                                    const std::vector<historical_cross>& crosses, double lambda,
                                    const mme_solution& full, std::size_t folds, std::uint64_t seed) {
    held_out_predictions out;
    const std::vector<std::size_t> labels = fold_labels(crosses.size(), folds, seed);
    for (std::size_t fold = 0; fold < folds; ++fold) {
        // Rebuilt for each fold, so records hidden in one fold are back in training for the next.
        std::vector<std::uint8_t> masked(records.size(), 0);
        std::vector<std::size_t> test;
        std::vector<std::size_t> train;
        for (std::size_t c = 0; c < crosses.size(); ++c) {
            if (labels[c] != fold) {
                train.push_back(c);
                continue;
            }
            test.push_back(c);
            // Only the descendants lose their records; the parents keep theirs unless they descend
            // from a test cross themselves. A record belongs to at most one cross, so the training
            // crosses' observed values stay intact.
            for (const std::uint32_t r : crosses[c].descendant_records) masked[r] = 1;
        }
        refit_and_predict(out, relationships, records, masked, lambda, full, crosses, test, train);
    }
    return out;
}

held_out_predictions parent_disjoint(const single_step_relationships& relationships,
                                     const trait_records& records,
                                     const std::vector<historical_cross>& crosses,
                                     const std::vector<std::array<std::int32_t, 2>>& parents, double lambda,
                                     const mme_solution& full, std::size_t groups, std::uint64_t seed) {
    held_out_predictions out;
    // Collects each parent once and in ascending slot order, so the seeded group labels don't
    // depend on how often a parent was used.
    std::set<std::uint32_t> parent_set;
    for (const auto& c : crosses) {
        parent_set.insert(c.a);
        parent_set.insert(c.b);
    }
    const std::vector<std::uint32_t> parent_slots(parent_set.begin(), parent_set.end());
    const std::vector<std::size_t> labels = fold_labels(parent_slots.size(), groups, seed);
    // Indexed by genotyped slot. Lines that are no cross's parent keep -1, which matches no group.
    std::vector<std::int32_t> group_of(relationships.genotyped.size(), -1);
    for (std::size_t k = 0; k < parent_slots.size(); ++k)
        group_of[parent_slots[k]] = static_cast<std::int32_t>(labels[k]);
    std::vector<std::int32_t> slot_of(relationships.pedigree.size(), -1);
    for (std::size_t s = 0; s < relationships.genotyped.size(); ++s)
        slot_of[relationships.genotyped[s]] = static_cast<std::int32_t>(s);

    for (std::size_t g = 0; g < groups; ++g) {
        // Takes a pedigree position and goes through the slot to the group; absent and ungenotyped
        // lines are in no group. The order of the tests keeps both lookups within range.
        const auto in_group = [&](std::int32_t position) {
            return position != unknown_parent && slot_of[position] >= 0 &&
                   group_of[slot_of[position]] == static_cast<std::int32_t>(g);
        };
        std::vector<std::uint8_t> masked(records.size(), 0);
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto position = static_cast<std::int32_t>(records.individual[i]);
            // A record is hidden when its own line or either direct parent is in the group, so one
            // shared parent is enough.
            if (in_group(position) || in_group(parents[i][0]) || in_group(parents[i][1])) masked[i] = 1;
        }
        std::vector<std::size_t> test;
        std::vector<std::size_t> train;
        for (std::size_t c = 0; c < crosses.size(); ++c) {
            const bool a_in = group_of[crosses[c].a] == static_cast<std::int32_t>(g);
            const bool b_in = group_of[crosses[c].b] == static_cast<std::int32_t>(g);
            // A cross with just one parent in the group is neither tested nor used for the
            // baseline, its records being masked. A cross whose parents fall in different groups
            // is therefore never tested, and the pairs predicted are fewer than the crosses.
            if (a_in && b_in) test.push_back(c);
            if (!a_in && !b_in) train.push_back(c);
        }
        refit_and_predict(out, relationships, records, masked, lambda, full, crosses, test, train);
    }
    return out;
}

held_out_predictions forward_in_time(const single_step_relationships& relationships,
                                     const tools::genotype_matrix& genotypes, const trait_records& records,
                                     const std::vector<std::array<std::int32_t, 2>>& parents,
                                     const std::vector<std::optional<int>>& record_years,
                                     const mme_solution& full) {
    held_out_predictions out;
    std::set<int> years;
    for (const auto& y : record_years)
        if (y) years.insert(*y);
    // Two cohorts are held out, so a third is needed to leave dated records for training.
    if (years.size() < 3) return out;
    // The second newest distinct year, not the newest minus one: with 2018, 2019 and 2021 the cut
    // is 2019.
    const int first_held = *std::next(years.rbegin());
    std::vector<std::uint8_t> masked(records.size(), 0);
    // Records without a known year stay in training.
    for (std::size_t i = 0; i < records.size(); ++i)
        masked[i] = record_years[i] && *record_years[i] >= first_held ? 1 : 0;

    // The crosses the held-out lines came from; the crosses still observed in training give the baseline.
    const std::vector<historical_cross> all = historical_crosses(relationships, records, parents);
    std::vector<historical_cross> held;
    for (const historical_cross& cross : all) {
        // A cross may have descendants on both sides of the cut. The copy keeps its parents but
        // takes its observed value from the held-out records alone, while the earlier ones count
        // towards the baseline.
        historical_cross recent = cross;
        recent.descendant_records.clear();
        double sum = 0.0;
        for (const std::uint32_t r : cross.descendant_records) {
            if (masked[r] == 0) continue;
            recent.descendant_records.push_back(r);
            sum += records.value[r];
        }
        if (recent.descendant_records.empty()) continue;
        recent.observed = sum / static_cast<double>(recent.descendant_records.size());
        held.push_back(std::move(recent));
    }
    // Leaves before the costly refit when there are too few crosses for summarise to report.
    if (held.size() < 3) return out;
    const double baseline = kept_mean_observed(all, records, masked);
    // No lambda is passed, so it is estimated from the remaining records and the held-out ones
    // can't influence it. Marker effects are skipped because predictions need only the mean and
    // the lines' values.
    const trait_fit fit = fit_trait(relationships, genotypes, without(records, masked), std::nullopt, &full,
                                    /*with_markers=*/false);
    ++out.refits;
    if (!fit.solution.converged) ++out.unconverged_refits;
    // Everything in held is to be predicted, so the test selection is simply all its indices.
    std::vector<std::size_t> test(held.size());
    for (std::size_t c = 0; c < held.size(); ++c) test[c] = c;
    predict_into(out, relationships, fit.solution, held, test, baseline);
    return out;
}

validation_figures summarise(held_out_predictions cross_validated, const held_out_predictions& disjoint,
                             held_out_predictions forward) {
    validation_figures figures;
    // Figures of an empty view keep their NaN, which sets "not computed" apart from a true zero.
    if (!cross_validated.predicted.empty()) {
        figures.cross_validated_mae =
            mean_absolute_error(cross_validated.predicted, cross_validated.observed);
        figures.cross_validated_spearman = spearman(cross_validated.predicted, cross_validated.observed);
        figures.baseline_mae = mean_absolute_error(cross_validated.baseline, cross_validated.observed);
    }
    if (!disjoint.predicted.empty()) {
        figures.parent_disjoint_mae = mean_absolute_error(disjoint.predicted, disjoint.observed);
        figures.parent_disjoint_spearman = spearman(disjoint.predicted, disjoint.observed);
        figures.parent_disjoint_pairs = disjoint.predicted.size();
    }
    // With two pairs a correlation could only be 1, -1 or undefined, hence the minimum of three.
    if (forward.predicted.size() >= 3) {
        figures.forward_r = pearson(forward.predicted, forward.observed);
        figures.forward_spearman = spearman(forward.predicted, forward.observed);
        figures.forward_mae = mean_absolute_error(forward.predicted, forward.observed);
        figures.forward_baseline_mae = mean_absolute_error(forward.baseline, forward.observed);
        figures.forward_pairs = forward.predicted.size();
    }
    figures.refits = cross_validated.refits + disjoint.refits + forward.refits;
    figures.unconverged_refits =
        cross_validated.unconverged_refits + disjoint.unconverged_refits + forward.unconverged_refits;
    // Moved last, because the figures above read these vectors.
    figures.cross_validated = std::move(cross_validated);
    figures.forward = std::move(forward);
    return figures;
}

}  // namespace tandura::train
