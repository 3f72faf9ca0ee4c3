// Eligible pairs of a list or a pool, standardised weighted scores, and selection of the best pairs.
#include "ranking.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pair_selection.hpp"
#include "pool_spread.hpp"
#include "selection_index.hpp"
#include "selection_intensity.hpp"

namespace tandura::engine::model {
namespace {

// Turns a list of crosses or a pool of lines into a ranking under weighted trait objectives. Both
// ranking entry points first reduce their input to distinct eligible pairs, then share one path:
// score the pairs in bulk, let choose_pairs pick positions from those scores, and compute the
// reported figures afresh for the chosen pairs alone. Under the usefulness criterion the rows are
// then reordered by the recomputed score. Pairs and scores are parallel arrays and a chosen value
// is a position in both, so nothing may reorder the pairs between scoring and selection.
std::uint32_t required_traits(std::span<const objective> objectives) {
    std::uint32_t required = 0;
    for (const objective& o : objectives) required |= prediction_model::bit(o.t);
    return required;
}

// The no_line test must come first, because eligible_traits indexes its table unchecked. Every
// required bit has to be present: with required 0b101, a line holding 0b001 fails and one holding
// 0b111 passes. With no objectives, required is 0 and any line other than no_line passes.
bool eligible_line(const prediction_model& model, std::uint32_t line, std::uint32_t required) {
    return line != no_line && (model.eligible_traits(line) & required) == required;
}

// The eligible pairs in submission order.
std::vector<line_pair> eligible_candidates(const prediction_model& model,
                                           std::span<const candidate> candidates, std::uint32_t required,
                                           bool exclude_historical) {
    std::vector<line_pair> eligible;
    eligible.reserve(candidates.size());
    flat_pair_set seen(candidates.size());
    for (const candidate& c : candidates) {
        if (c.a == c.b || !eligible_line(model, c.a, required) || !eligible_line(model, c.b, required))
            continue;
        if (exclude_historical && model.is_historical(c.a, c.b)) continue;
        // Tested last, so only pairs that passed the other checks enter the set. A repeat is
        // skipped, which leaves the pair at the place of its first listing.
        if (!seen.insert(c.a, c.b)) continue;
        eligible.emplace_back(c.a, c.b);
    }
    return eligible;
}

// A line listed again in a pool only repeats pairs its first listing already made (or pairs it with itself),
// and the first listing's pair always comes first in the expansion, with the same parent A: so the pool's
// eligible pairs are those of its distinct eligible lines, in order of first listing.
std::vector<line_pair> pool_pairs(const prediction_model& model, std::span<const std::uint32_t> pool,
                                  std::uint32_t required, bool exclude_historical) {
    std::vector<std::uint32_t> lines;
    // One flag per model line. The eligibility test below runs before the lookup, so no_line never
    // indexes this array.
    std::vector<std::uint8_t> listed(model.line_count(), 0);
    for (std::uint32_t line : pool) {
        if (!eligible_line(model, line, required) || listed[line] != 0) continue;
        listed[line] = 1;
        lines.push_back(line);
    }
    std::vector<line_pair> eligible;
    // Exact when no pair is dropped as historical, otherwise an upper bound: 4 lines give 4 * 3 /
    // 2 = 6 pairs.
    eligible.reserve(lines.size() < 2 ? 0 : lines.size() * (lines.size() - 1) / 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            if (!exclude_historical || !model.is_historical(lines[i], lines[j]))
                eligible.emplace_back(lines[i], lines[j]);
        }
    }
    return eligible;
}

// Usefulness of several traits looks at the index's own spread; of one trait, at that trait's.
bool uses_index_spread(std::span<const objective> objectives, const rank_options& options) {
    // Screening and describe_pairs both ask this, so the two scores agree on which spread they
    // add.
    return options.by == criterion::usefulness && objectives.size() > 1;
}

// The factors below divide by this sum, so the objectives' weights must not add up to zero.
double weight_sum(std::span<const objective> objectives) {
    double sum = 0.0;
    for (const objective& o : objectives) sum += o.weight;
    return sum;
}

// The factor of a trait's standardised cross mean in the score.
double mean_factor(const prediction_model& model, const objective& o, double weights) {
    // Minimised traits get a negative factor, so a mean below the centre raises the score. With
    // weight 2, SD 4 and weights summing to 5, the factor is -2 / (4 * 5) = -0.1, and a cross mean
    // 3 below the centre adds 0.3.
    const double sign = o.d == direction::maximize ? 1.0 : -1.0;
    return sign * o.weight / (model.scale(o.t).sd * weights);
}

// The factor of a trait's progeny SD in the score: usefulness moves the value towards the better direction.
double spread_factor(const prediction_model& model, const objective& o, double weights, double intensity) {
    // No sign here, unlike mean_factor: a wider spread raises the score for minimised traits too.
    // With intensity 2, weight 2, SD 4 and a weight sum of 5, the factor is 0.2, so a progeny SD
    // of 3 adds 0.6.
    return intensity * o.weight / (model.scale(o.t).sd * weights);
}

// Returns one score per pair, in the order of `pairs`. The standardised means are summed first,
// and the spread is added on top only for usefulness.
std::vector<double> screening_scores(const prediction_model& model, std::span<const line_pair> pairs,
                                     std::span<const objective> objectives, const rank_options& options,
                                     double intensity) {
    const double weights = weight_sum(objectives);
    std::vector<double> scores(pairs.size(), 0.0);
    for (const objective& o : objectives) {
        const double factor = mean_factor(model, o, weights);
        const double centre = model.scale(o.t).mean;
        for (std::size_t k = 0; k < pairs.size(); ++k)
            scores[k] += factor * (model.predict(o.t, pairs[k].first, pairs[k].second) - centre);
    }
    if (options.by != criterion::usefulness || pairs.empty()) return scores;

    // Every pair's progeny SD at once: the distinct lines, in increasing order, and one product per trait.
    std::vector<std::uint32_t> lines;
    lines.reserve(2 * pairs.size());
    for (const auto& [a, b] : pairs) {
        lines.push_back(a);
        lines.push_back(b);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    // Inverse of `lines`: from a model line to its row in the variance matrix. Lines outside the
    // pairs keep 0, which is never read, since only the pairs' own lines are looked up.
    std::vector<std::uint32_t> position(model.line_count(), 0);
    for (std::uint32_t i = 0; i < lines.size(); ++i) position[lines[i]] = i;
    const std::size_t n = lines.size();
    std::vector<double> variances;
    // Reads `variances` by reference, so each call must follow the fill it belongs to and come
    // before the next one.
    const auto add_spread = [&](double factor) {
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const std::uint32_t x = position[pairs[k].first];
            const std::uint32_t y = position[pairs[k].second];
            // The matrix is read at row min, column max, so the parents' order does not matter.
            // With lines {3, 7, 9}, the pair (9, 3) has x = 2 and y = 0 and reads entry 0 * 3 + 2
            // = 2.
            scores[k] += factor * std::sqrt(variances[std::min(x, y) * n + std::max(x, y)]);
        }
    };
    if (uses_index_spread(objectives, options)) {
        // The effect_vector below only views this storage, so it must stay alive through the call.
        // The index spread enters with the intensity alone, with no weight or trait SD applied
        // here.
        const std::vector<double> index = index_marker_effects(model, objectives);
        pool_progeny_variances(model, effect_vector{index, 1.0}, lines, variances);
        add_spread(intensity);
        return scores;
    }
    for (const objective& o : objectives) {
        pool_progeny_variances(model, o.t, lines, variances);
        add_spread(spread_factor(model, o, weights, intensity));
    }
    return scores;
}

// Recomputed scores may differ from the screening ones in the last digits: the rows are ordered by them,
// equal ones by their pairs' positions. `estimates` holds `width` entries per row and moves with it.
void sort_by_recomputed_score(std::span<const std::uint32_t> chosen, std::size_t width,
                              std::vector<ranked_candidate>& best, std::vector<trait_estimate>& estimates) {
    // Row numbers are sorted instead of the rows, so one order can be applied to both `best` and
    // the blocks of `estimates`.
    std::vector<std::size_t> rank(chosen.size());
    for (std::size_t r = 0; r < rank.size(); ++r) rank[r] = r;
    std::stable_sort(rank.begin(), rank.end(), [&](std::size_t x, std::size_t y) {
        if (best[x].score != best[y].score) return best[x].score > best[y].score;
        return chosen[x] < chosen[y];
    });
    std::vector<ranked_candidate> sorted;
    std::vector<trait_estimate> sorted_estimates;
    sorted.reserve(rank.size());
    sorted_estimates.reserve(estimates.size());
    for (std::size_t r : rank) {
        sorted.push_back(best[r]);
        // Row r's block starts at r * width: with three objectives, row 2 owns entries 6 to 8.
        const auto first = estimates.begin() + static_cast<std::ptrdiff_t>(r * width);
        sorted_estimates.insert(sorted_estimates.end(), first, first + static_cast<std::ptrdiff_t>(width));
    }
    best = std::move(sorted);
    estimates = std::move(sorted_estimates);
}

ranking rank_eligible(const prediction_model& model, std::vector<line_pair> pairs,
                      std::span<const objective> objectives, const rank_options& options) {
    ranking out;
    // Counted before the limit and the per-parent cap, so it can exceed the number of rows
    // returned. A limit of 0 still reports it.
    out.eligible_count = pairs.size();
    if (pairs.empty() || options.limit == 0) return out;
    const double intensity = selection_intensity(options.selected_fraction);
    const std::vector<double> scores = screening_scores(model, pairs, objectives, options, intensity);
    const std::vector<std::uint32_t> chosen =
        choose_pairs(pairs, scores, options.limit, options.max_uses_per_parent, model.line_count());
    std::vector<line_pair> chosen_pairs;
    chosen_pairs.reserve(chosen.size());
    for (std::uint32_t k : chosen) chosen_pairs.push_back(pairs[k]);
    ranking described = describe_pairs(model, chosen_pairs, objectives, options);
    // Only the rows and estimates are taken over. The eligible_count in `described` covers just
    // the chosen pairs and would overwrite the full count.
    out.best = std::move(described.best);
    out.estimates = std::move(described.estimates);
    if (options.by == criterion::usefulness)
        sort_by_recomputed_score(chosen, objectives.size(), out.best, out.estimates);
    return out;
}

}  // namespace

// Historical pairs are always left out here, whereas rank_pool leaves that to its options.
std::vector<line_pair> eligible_pool_pairs(const prediction_model& model, std::span<const std::uint32_t> pool,
                                           std::span<const objective> objectives) {
    return pool_pairs(model, pool, required_traits(objectives), true);
}

bool eligible_parent(const prediction_model& model, std::uint32_t line,
                     std::span<const objective> objectives) {
    return eligible_line(model, line, required_traits(objectives));
}

// Gives the same scores that rank_eligible selects by, without filtering. The pairs must already
// be eligible for the objectives, because predict uses each line's genotype row unchecked.
std::vector<double> pair_scores(const prediction_model& model, std::span<const line_pair> pairs,
                                std::span<const objective> objectives, const rank_options& options) {
    return screening_scores(model, pairs, objectives, options,
                            selection_intensity(options.selected_fraction));
}

// Keeps the given order and returns one row per pair, without filtering, limiting or sorting. That
// lets rank_eligible match row r with chosen[r] afterwards.
ranking describe_pairs(const prediction_model& model, std::span<const line_pair> pairs,
                       std::span<const objective> objectives, const rank_options& options) {
    // The reported figures come from each pair's own running sums, as `predict` gives them, and the score
    // is recomputed from them: a pool-wide product only chose the pairs.
    ranking out;
    out.eligible_count = pairs.size();
    const double intensity = selection_intensity(options.selected_fraction);
    std::vector<std::size_t> traits;
    std::vector<direction> better;
    for (const objective& o : objectives) {
        traits.push_back(o.t);
        better.push_back(o.d);
    }
    std::vector<trait_estimate> estimates(pairs.size() * traits.size());
    estimate_pairs(model, traits, better, intensity, pairs, estimates);
    out.best.resize(pairs.size());
    const bool index_spread = uses_index_spread(objectives, options);
    if (index_spread) {
        const std::vector<double> index = index_marker_effects(model, objectives);
        const effect_vector vector{index, 1.0};
        std::vector<double> variances(pairs.size());
        // With a single vector the output index p * 1 + 0 is just p, so variances[r] belongs to
        // pair r.
        model.progeny_variances({&vector, 1}, pairs, variances);
        for (std::size_t r = 0; r < pairs.size(); ++r) out.best[r].index_progeny_sd = std::sqrt(variances[r]);
    }
    const double weights = weight_sum(objectives);
    for (std::size_t c = 0; c < objectives.size(); ++c) {
        const objective& o = objectives[c];
        const double factor = mean_factor(model, o, weights);
        const double spread = spread_factor(model, o, weights, intensity);
        const double centre = model.scale(o.t).mean;
        for (std::size_t r = 0; r < pairs.size(); ++r) {
            // Estimates lie pair by pair, then objective by objective: with two objectives, pair
            // 3's second one is entry 3 * 2 + 1 = 7.
            const trait_estimate& e = estimates[r * traits.size() + c];
            ranked_candidate& row = out.best[r];
            row.score += factor * (e.mean - centre);
            if (options.by == criterion::usefulness && !index_spread) row.score += spread * e.progeny_sd;
        }
    }
    if (index_spread) {
        // The dereference has a value in every row, because the same index_spread condition filled
        // them all above.
        for (ranked_candidate& row : out.best) row.score += intensity * *row.index_progeny_sd;
    }
    for (std::size_t r = 0; r < pairs.size(); ++r) {
        out.best[r].a = pairs[r].first;
        out.best[r].b = pairs[r].second;
    }
    out.estimates = std::move(estimates);
    return out;
}

ranking rank_candidates(const prediction_model& model, std::span<const candidate> candidates,
                        std::span<const objective> objectives, const rank_options& options) {
    return rank_eligible(
        model,
        eligible_candidates(model, candidates, required_traits(objectives), options.exclude_historical),
        objectives, options);
}

// Each pair's parent A is the line listed earlier in the pool, and pairs follow the order of first
// listing until selection.
ranking rank_pool(const prediction_model& model, std::span<const std::uint32_t> pool,
                  std::span<const objective> objectives, const rank_options& options) {
    return rank_eligible(model,
                         pool_pairs(model, pool, required_traits(objectives), options.exclude_historical),
                         objectives, options);
}

}  // namespace tandura::engine::model
