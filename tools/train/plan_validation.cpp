// True index usefulness of every pair of the pool from the true QTL model, in one dense product, and the
// engine's picks measured against it.
#include "plan_validation.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "model/plan_builder.hpp"
#include "model/pool_spread.hpp"
#include "model/ranking.hpp"
#include "model/selection_intensity.hpp"

namespace tandura::train {
namespace {

namespace em = engine::model;
using em::trait_count;

// Serves as the number of pairs picked, the number averaged for the best achievable figure and the
// number of crosses in a plan, so their means are comparable. The pool must have at least this
// many pairs, which takes eleven lines: 11 × 10 / 2 = 55.
constexpr std::size_t top = 50;

struct named_objective {
    const char* name;
    std::vector<em::objective> objectives;
};

// Recombinant inbred progeny: K = (1 − 2c)/(1 + 2c), Haldane c.
double ril_kernel(double morgans) {
    // At distance 0, c is 0 and K is 1; at 0.5 morgans c is about 0.316 and K about 0.225; far
    // apart c nears 0.5 and K nears 0.
    const double c = 0.5 * (1.0 - std::exp(-2.0 * morgans));
    return (1.0 - 2.0 * c) / (1.0 + 2.0 * c);
}

// The index's factor per trait: c_t = s_t w_t / (W sd_t), sd_t the bundle's scale, as the engine scores.
std::array<double, trait_count> index_factors(const em::prediction_model& model,
                                              const std::vector<em::objective>& objectives) {
    // Traits outside the objectives keep factor 0 and so drop out of the index.
    std::array<double, trait_count> c{};
    double weights = 0.0;
    // Dividing by the total makes only the ratios of the weights matter, and the total must not be
    // zero. With weights 3, 1, 1, 1 the first trait gets 0.5 / sd and the others 1/6 / sd, signed
    // by direction.
    for (const em::objective& o : objectives) weights += o.weight;
    for (const em::objective& o : objectives) {
        const double sign = o.d == em::direction::maximize ? 1.0 : -1.0;
        c[o.t] = sign * o.weight / (weights * model.scale(o.t).sd);
    }
    return c;
}

// The truth of every pair (i < j, row-major over the pool): the true index usefulness, its mean centred on
// the pool's average pair, plus i times the true SD of the index among the cross's inbred progeny.
std::vector<double> true_index_usefulness(const truth_of_pool& truth,
                                          const std::array<double, trait_count>& c, double intensity) {
    std::map<std::size_t, std::size_t> column;  // QTL locus → column
    std::vector<qtl_effect> loci;
    for (std::size_t t = 0; t < trait_count; ++t) {
        for (const qtl_effect& e : truth.effects[t]) {
            // A locus that acts on several traits gets a single column whose size is its net
            // effect on the index. With factors 0.5 and −0.25 and effects 2 and 1 it is 1 − 0.25 =
            // 0.75, so opposing effects offset each other before any variance is taken.
            auto [it, added] = column.emplace(e.locus, loci.size());
            if (added) loci.push_back({e.locus, e.chromosome, e.cm, 0.0});
            loci[it->second].size += c[t] * e.size;
        }
    }
    const auto n = static_cast<Eigen::Index>(truth.ids.size());
    const auto q = static_cast<Eigen::Index>(loci.size());
    Eigen::MatrixXd z(n, q);
    // Dosages are digit characters: '0' becomes 0 and '2' becomes 1. A locus where the parents
    // carry '0' and '2' therefore adds exactly its squared size to the variance of the cross.
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = 0; j < q; ++j)
            z(i, j) =
                0.5 *
                (truth.qtl_dosages[static_cast<std::size_t>(i)][loci[static_cast<std::size_t>(j)].locus] -
                 '0');
    }
    // Loci on different chromosomes segregate independently, so their entries stay zero. Map
    // positions are in centimorgans and the kernel takes morgans, hence the division by 100.
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(q, q);
    for (Eigen::Index j = 0; j < q; ++j) {
        for (Eigen::Index k = 0; k < q; ++k) {
            const qtl_effect& a = loci[static_cast<std::size_t>(j)];
            const qtl_effect& b = loci[static_cast<std::size_t>(k)];
            if (a.chromosome == b.chromosome)
                m(j, k) = a.size * b.size * ril_kernel(std::abs(a.cm - b.cm) / 100.0);
        }
    }
    // The variance of cross (i, j) is (z_i − z_j) M (z_i − z_j)ᵀ. M is symmetric, so this expands
    // to own(i) + own(j) − 2 cross(i, j), and one matrix product serves all pairs instead of a
    // quadratic form for each.
    const Eigen::MatrixXd y = z * m;
    const Eigen::VectorXd own = (z.array() * y.array()).rowwise().sum();
    const Eigen::MatrixXd cross = z * y.transpose();
    std::vector<double> mean(truth.ids.size(), 0.0);
    double centre = 0.0;
    for (std::size_t i = 0; i < truth.ids.size(); ++i) {
        for (std::size_t t = 0; t < trait_count; ++t) mean[i] += c[t] * truth.values[i][t];
        // Each line occurs in n − 1 pairs, so the average over the lines equals the average of the
        // pair means.
        centre += mean[i] / static_cast<double>(truth.ids.size());
    }
    std::vector<double> out;
    out.reserve(truth.ids.size() * (truth.ids.size() - 1) / 2);
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = i + 1; j < n; ++j) {
            // Rounding can leave a tiny negative value for parents alike at the loci, and its
            // square root would be NaN.
            const double variance = std::max(0.0, own(i) + own(j) - 2.0 * cross(i, j));
            // With means 1.2 and 0.8, centre 0.5, variance 0.04 and intensity 1.75 the pair scores
            // 1.0 − 0.5 + 1.75 × 0.2 = 0.85.
            out.push_back(0.5 * (mean[static_cast<std::size_t>(i)] + mean[static_cast<std::size_t>(j)]) -
                          centre + intensity * std::sqrt(variance));
        }
    }
    return out;
}

// Position of pair (i, j), i < j, in the row-major list of the pool's pairs.
std::size_t pair_position(std::size_t i, std::size_t j, std::size_t n) {
    // Subtracts the pairs that earlier rows lack. For n = 5, pair (1, 3) is at 5 − 1 + 1 = 5,
    // after four pairs of row 0 and pair (1, 2). It must follow the nested loops that fill the
    // truth and the scores.
    return i * n - i * (i + 1) / 2 + (j - i - 1);
}

// Takes a copy because the partial sort reorders it, while the caller still looks values up by
// pair position.
double mean_of_best(std::vector<double> values) {
    std::partial_sort(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(top), values.end(),
                      std::greater<>());
    double sum = 0.0;
    for (std::size_t k = 0; k < top; ++k) sum += values[k];
    return sum / static_cast<double>(top);
}

// The old score of several traits: each trait's usefulness standardised and summed, i σ_t / sd_t per trait.
std::vector<double> per_trait_sum_scores(const em::prediction_model& model,
                                         const std::vector<std::uint32_t>& lines,
                                         const std::vector<em::objective>& objectives, double intensity) {
    // Adding one SD per trait ignores how the traits vary together within a cross, which the
    // index's own variance takes into account. This score is kept as a comparison for the table.
    double weights = 0.0;
    for (const em::objective& o : objectives) weights += o.weight;
    const std::size_t n = lines.size();
    std::vector<double> scores(n * (n - 1) / 2, 0.0);
    std::vector<double> variances;
    for (const em::objective& o : objectives) {
        const double sign = o.d == em::direction::maximize ? 1.0 : -1.0;
        const double factor = o.weight / (weights * model.scale(o.t).sd);
        // Refilled for each objective as a flat n × n table, read at i × n + j.
        em::pool_progeny_variances(model, o.t, lines, variances);
        std::size_t k = 0;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j, ++k) {
                const double mean = model.predict(o.t, lines[i], lines[j]) - model.scale(o.t).mean;
                // The sign turns only the mean. Spread raises the score for a minimised trait too,
                // since selection can use either tail.
                scores[k] += factor * (sign * mean + intensity * std::sqrt(variances[i * n + j]));
            }
        }
    }
    return scores;
}

// Positions are those of pair_position, and there must be at least one, or the mean is 0/0.
double mean_true_of(const std::vector<double>& truth, const std::vector<std::size_t>& positions) {
    double sum = 0.0;
    for (std::size_t p : positions) sum += truth[p];
    return sum / static_cast<double>(positions.size());
}

}  // namespace

// The picks are made from the model alone and the truth serves only to grade them. First three
// ways of ranking single pairs are compared under several objectives, then whole plans under equal
// weights. Both are graded against the mean of the truly best pairs.
void report_index_usefulness(const em::prediction_model& model, const truth_of_pool& truth) {
    const double intensity = em::selection_intensity(em::default_selected_fraction);
    std::vector<std::uint32_t> lines;
    for (const std::string& id : truth.ids) lines.push_back(model.find(id));
    // Lines in increasing order, as the pool-wide spread wants them; the truth follows the same order.
    std::vector<std::size_t> order(lines.size());
    // A permutation is sorted rather than the lines themselves, so that ids, values and dosages
    // can be moved in step with them.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lines[a] < lines[b]; });
    truth_of_pool sorted;
    // Effects belong to loci, not lines, so they are copied without reordering.
    sorted.effects = truth.effects;
    std::vector<std::uint32_t> sorted_lines;
    for (std::size_t i : order) {
        sorted.ids.push_back(truth.ids[i]);
        sorted.values.push_back(truth.values[i]);
        sorted.qtl_dosages.push_back(truth.qtl_dosages[i]);
        sorted_lines.push_back(lines[i]);
    }
    // Leads from the model's line number back to its row in the sorted pool, since the engine
    // returns line numbers and the truth is stored by row.
    std::map<std::uint32_t, std::size_t> index;
    for (std::size_t i = 0; i < sorted_lines.size(); ++i) index.emplace(sorted_lines[i], i);
    const std::size_t n = sorted_lines.size();
    // Accepts the two parents in either order. A line from outside the pool makes the lookup
    // throw.
    const auto at = [&](std::uint32_t a, std::uint32_t b) {
        const std::size_t x = index.at(a);
        const std::size_t y = index.at(b);
        return pair_position(std::min(x, y), std::max(x, y), n);
    };

    const std::vector<named_objective> objectives{
        {"equal weights (GY up; DTF, NO, LB down)",
         {{0, em::direction::maximize, 1.0},
          {1, em::direction::minimize, 1.0},
          {2, em::direction::minimize, 1.0},
          {3, em::direction::minimize, 1.0}}},
        {"GY-heavy (GY 3; DTF, NO, LB 1)",
         {{0, em::direction::maximize, 3.0},
          {1, em::direction::minimize, 1.0},
          {2, em::direction::minimize, 1.0},
          {3, em::direction::minimize, 1.0}}},
        {"GY with earlier DTF (GY up, DTF down)",
         {{0, em::direction::maximize, 1.0}, {1, em::direction::minimize, 1.0}}},
    };
    std::printf(
        "\nTop %zu of %zu pairs by the engine, as a share of the best achievable true index usefulness "
        "(true index mean + i·true index SD, i for 10%%):\n",
        top, n * (n - 1) / 2);
    std::printf("%-42s | %8s | %8s | %8s | %8s\n", "objective", "by mean", "by sum", "by index", "best");
    for (const named_objective& o : objectives) {
        const std::vector<double> truth_usefulness =
            true_index_usefulness(sorted, index_factors(model, o.objectives), intensity);
        // No set of this many distinct pairs can have a higher true mean, so it is the denominator
        // of the shares: picks averaging 1.2 against a best of 1.6 score 75%.
        const double best = mean_of_best(truth_usefulness);
        em::rank_options options;
        options.limit = top;
        // Each call sets the criterion in the shared options before ranking, so the order in which
        // the printf arguments are evaluated does not matter.
        const auto share_of_rank = [&](em::criterion by) {
            options.by = by;
            const em::ranking ranked = em::rank_pool(model, sorted_lines, o.objectives, options);
            std::vector<std::size_t> chosen;
            for (const em::ranked_candidate& r : ranked.best) chosen.push_back(at(r.a, r.b));
            return mean_true_of(truth_usefulness, chosen) / best;
        };
        const std::vector<double> sums = per_trait_sum_scores(model, sorted_lines, o.objectives, intensity);
        // Sorts positions by score instead of the scores, because the positions are what the truth
        // is looked up by.
        std::vector<std::size_t> by_sum(sums.size());
        for (std::size_t k = 0; k < by_sum.size(); ++k) by_sum[k] = k;
        std::partial_sort(by_sum.begin(), by_sum.begin() + static_cast<std::ptrdiff_t>(top), by_sum.end(),
                          [&](std::size_t x, std::size_t y) { return sums[x] > sums[y]; });
        by_sum.resize(top);
        std::printf("%-42s | %7.1f%% | %7.1f%% | %7.1f%% | %8.3f\n", o.name,
                    100.0 * share_of_rank(em::criterion::mean),
                    100.0 * mean_true_of(truth_usefulness, by_sum) / best,
                    100.0 * share_of_rank(em::criterion::usefulness), best);
    }

    // Plans across the frontier: 50 crosses, each parent at most 3 times, by the index's usefulness.
    const std::vector<em::objective>& equal = objectives[0].objectives;
    const std::vector<double> truth_usefulness =
        true_index_usefulness(sorted, index_factors(model, equal), intensity);
    const double best = mean_of_best(truth_usefulness);
    em::plan_lines pool;
    pool.pool = sorted_lines;
    em::plan_options plan;
    plan.by = em::criterion::usefulness;
    plan.crosses = top;
    // Fifty crosses have 100 parent places, so at three uses each a plan needs at least 34
    // distinct parents.
    plan.max_uses = 3;
    plan.frontier_points = 10;
    const result<em::plan_outcome> made = em::make_plan(model, pool, equal, plan);
    // A refused plan ends the report here, with the ranking table already printed.
    if (!made) {
        std::printf("\nplan refused: %s\n", made.failure().message.c_str());
        return;
    }
    std::printf(
        "\nPlans of %zu crosses (equal weights, index usefulness, each parent at most 3 times) across the "
        "frontier:\n%10s | %8s | %8s | %10s | %10s | %7s | %6s\n",
        top, "weight", "gain", "gap", "true gain", "share", "coanc.", "parents");
    // True gain is still divided by the best unrestricted pairs, so the share also shows what the
    // limit on parent use and the weight on coancestry cost.
    for (const em::crossing_plan& p : made.value().frontier) {
        std::vector<std::size_t> chosen;
        for (const em::plan_cross& cross : p.crosses) chosen.push_back(at(cross.row.a, cross.row.b));
        const double true_gain = mean_true_of(truth_usefulness, chosen);
        std::printf("%10.3g | %8.4f | %7.2f%% | %10.4f | %9.1f%% | %7.4f | %6zu\n", p.coancestry_weight,
                    p.gain, 100.0 * p.gap, true_gain, 100.0 * true_gain / best, p.coancestry,
                    p.distinct_parents);
    }
}

}  // namespace tandura::train
