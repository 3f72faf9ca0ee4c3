// The index's usefulness and the within-cross correlations against dense computations: every pair's trait
// covariances Σ_jk a_tj a_uk K(d_jk) over whole marker pairs, on a small programme of three linked
// chromosomes whose traits share effects; and a rank by index usefulness against brute force over the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include "model/genetic_correlations.hpp"
#include "model/genotype_packing.hpp"
#include "model/prediction_model.hpp"
#include "model/ranking.hpp"
#include "model/selection_intensity.hpp"

namespace tandura::test {
namespace {

using namespace engine::model;

// Trait index order is the reference table's, used as bare numbers throughout: 0 is GY, 1 DTF, 2
// NO and 3 LB.
constexpr std::size_t traits = 4;

struct fixture {
    model_inputs inputs;
    // The unpacked 0, 1 or 2 copies of the rows packed into inputs. The dense computations read
    // these, so they don't depend on the packing they help to check.
    std::vector<std::vector<std::uint8_t>> dosages;  // per line
};

// 14 lines over three chromosomes of 12, 9 and 15 markers a few cM apart; the last line copies the third.
// DTF's effects are half GY's plus its own, LB's against NO's, so the traits covary within crosses.
fixture make_fixture() {
    // Positions, genotypes and effects come from this one stream in turn, so an added or removed
    // draw changes whatever is drawn after it. The tests recompute what they expect from the
    // fixture instead of recording it, because the standard leaves the distributions' exact output
    // to the library.
    std::mt19937_64 random(20270103);
    std::normal_distribution<double> normal(0.0, 1.0);
    fixture f;
    model_inputs& in = f.inputs;
    // The map's generation stays at its default, and dense_covariance likewise calls exact without
    // one. A generation set here would have to be passed there too.
    in.map.kernel = progeny_kernel::recombinant_inbred;
    for (const auto& [chromosome, count] : std::vector<std::pair<int, int>>{{1, 12}, {2, 9}, {3, 15}}) {
        // Restarting at zero for each chromosome and adding non-negative steps keeps the markers
        // grouped by chromosome and ascending in position within it.
        double cm = 0.0;
        for (int k = 0; k < count; ++k) {
            cm += std::uniform_real_distribution<double>(0.0, 9.0)(random);
            in.map.chromosomes.push_back(static_cast<std::uint8_t>(chromosome));
            in.map.positions_cm.push_back(cm);
        }
    }
    const std::size_t markers = in.map.chromosomes.size();
    constexpr std::size_t lines = 14;
    in.genotypes.marker_count = markers;
    const std::size_t row_bytes = packed_row_bytes(markers);
    in.genotypes.rows.resize(lines * row_bytes);
    for (std::size_t i = 0; i < lines; ++i) {
        std::vector<std::uint8_t> row(markers);
        // One draw in seven or so is a heterozygote (1); otherwise a second draw picks 0 or 2
        // evenly. Heterozygous parents give half-sized differences between lines as well as full
        // ones.
        for (auto& x : row) x = static_cast<std::uint8_t>(random() % 7 == 0 ? 1 : 2 * (random() % 2));
        // The row was drawn before being overwritten. Row 2 is already stored by the time the last
        // line, index 13, is reached.
        if (i == lines - 1) row = f.dosages[2];
        char id[8];
        std::snprintf(id, sizeof id, "P%02zu", i + 1);
        in.lines.push_back({id, true});
        in.genotypes.line_ids.emplace_back(id);
        // Packing has to come before the push_back below, which moves the row away.
        pack_dosages(row, {in.genotypes.rows.data() + i * row_bytes, row_bytes});
        f.dosages.push_back(std::move(row));
    }
    in.traits = trait_table::reference();
    std::vector<std::vector<double>> effects(traits, std::vector<double>(markers));
    for (std::size_t j = 0; j < markers; ++j) {
        effects[0][j] = 40.0 * normal(random);
        // The GY effect is divided by its scale of 40 to recover the shared normal draw z, giving
        // 0.5 z + 0.6 noise: an expected correlation of 0.5 / √(0.25 + 0.36) ≈ 0.64 with GY's
        // effects.
        effects[1][j] = 0.5 * effects[0][j] / 40.0 + 0.6 * normal(random);
        effects[2][j] = 0.3 * normal(random);
        // NO's effect is 0.3 z, so this is -0.24 z + 0.1 noise, an expected correlation of about
        // -0.92 with NO's effects.
        effects[3][j] = -0.8 * effects[2][j] + 0.1 * normal(random);
    }
    const double means[traits] = {9000.0, 95.0, 6.0, 3.0};
    const double sds[traits] = {180.0, 1.7, 0.4, 0.5};
    // Unequal scales, so that mixing up two traits' scales, or leaving out one other than LB's
    // 1.0, changes the expected variances.
    const double spread[traits] = {1.34, 0.8, 1.6, 1.0};
    for (std::size_t t = 0; t < traits; ++t) {
        trait_model m;
        m.has_model = true;
        m.mean = means[t];
        m.sd = sds[t];
        m.spread_scale = spread[t];
        for (std::size_t i = 0; i < lines; ++i) {
            double v = means[t];
            // Dosage is centred on the heterozygote: 0 subtracts the marker's effect, 1 adds
            // nothing and 2 adds it. Two opposite homozygotes thus differ by twice the effect,
            // which is why dense_covariance halves the difference.
            for (std::size_t j = 0; j < markers; ++j) v += effects[t][j] * (f.dosages[i][j] - 1.0);
            m.breeding_values.push_back(v);
        }
        m.marker_effects = effects[t];
        in.models.push_back(std::move(m));
        in.training_parents.emplace_back(in.genotypes.line_ids);
    }
    return f;
}

// Within-cross covariance of traits t and u without spread scales: Σ_jk a_tj a_uk K(d_jk), term by term.
double dense_covariance(const fixture& f, std::size_t t, std::size_t u, std::uint32_t a, std::uint32_t b) {
    const model_inputs& in = f.inputs;
    const std::vector<double>& bt = in.models[t].marker_effects;
    const std::vector<double>& bu = in.models[u].marker_effects;
    double sum = 0.0;
    for (std::size_t j = 0; j < bt.size(); ++j) {
        for (std::size_t k = 0; k < bu.size(); ++k) {
            // Markers on different chromosomes segregate independently, so their covariance is
            // zero.
            if (in.map.chromosomes[j] != in.map.chromosomes[k]) continue;
            const double morgans = std::abs(in.map.positions_cm[j] - in.map.positions_cm[k]) / 100.0;
            // The uint8_t dosages are promoted to int before subtracting, so 0 - 2 is -2 and not
            // 254. The half-difference is then ±effect for opposite homozygotes, ±effect/2 against
            // a heterozygote and 0 where the parents agree.
            const double aj = bt[j] * (f.dosages[a][j] - f.dosages[b][j]) / 2.0;
            const double ak = bu[k] * (f.dosages[a][k] - f.dosages[b][k]) / 2.0;
            sum += aj * ak * linkage_kernel::exact(in.map.kernel, morgans);
        }
    }
    return sum;
}

// σ_I of the standardised index: Var(Σ_t c_t g_t) = Σ_tu c_t c_u √(κ_t κ_u) cov_tu, c_t = s_t w_t / (W sd_t).
double dense_index_sd(const fixture& f, const std::vector<objective>& objectives, std::uint32_t a,
                      std::uint32_t b) {
    double weights = 0.0;
    for (const objective& o : objectives) weights += o.weight;
    double variance = 0.0;
    for (const objective& x : objectives) {
        for (const objective& y : objectives) {
            const trait_model& mx = f.inputs.models[x.t];
            const trait_model& my = f.inputs.models[y.t];
            // The sign matters only between different traits. With GY maximised and DTF minimised,
            // cx * cy is negative, so a positive covariance between them narrows the index's
            // spread.
            const double cx = (x.d == direction::maximize ? 1.0 : -1.0) * x.weight / (weights * mx.sd);
            const double cy = (y.d == direction::maximize ? 1.0 : -1.0) * y.weight / (weights * my.sd);
            // When x and y are the same trait the root reduces to that trait's own spread scale,
            // giving its scaled progeny variance.
            variance +=
                cx * cy * std::sqrt(mx.spread_scale * my.spread_scale) * dense_covariance(f, x.t, y.t, a, b);
        }
    }
    // Rounding can leave a variance that should be zero slightly negative, and the root would then
    // be NaN.
    return std::sqrt(std::max(0.0, variance));
}

double dense_index_mean(const fixture& f, const std::vector<objective>& objectives, std::uint32_t a,
                        std::uint32_t b) {
    double weights = 0.0;
    for (const objective& o : objectives) weights += o.weight;
    double mean = 0.0;
    for (const objective& o : objectives) {
        const trait_model& m = f.inputs.models[o.t];
        const double cross = 0.5 * (m.breeding_values[a] + m.breeding_values[b]);
        // Each trait adds its mid-parent's distance from the mean in SDs, signed and weighted.
        // With equal weights on GY maximised and DTF minimised, mid-parents of 9180 and 96.7 are
        // each one SD up and give 0.5 - 0.5 = 0.
        mean += (o.d == direction::maximize ? 1.0 : -1.0) * o.weight * (cross - m.mean) / (weights * m.sd);
    }
    return mean;
}

prediction_model build(const fixture& f) {
    auto built = prediction_model::build(f.inputs);
    EXPECT_TRUE(built) << built.failure().message;
    return std::move(built).value();
}

TEST(selection_index, rank_by_index_usefulness_matches_brute_force_over_the_pool) {
    const fixture f = make_fixture();
    const prediction_model model = build(f);
    std::vector<std::uint32_t> pool;
    for (std::uint32_t i = 0; i + 1 < f.dosages.size(); ++i) pool.push_back(i);  // the copy stays out
    struct index_case {
        std::vector<objective> objectives;
        double fraction;
        std::size_t cap;
    };
    // Objectives are given as trait index, direction and weight; a cap of 0 means no cap. The last
    // two cases skip traits, so an objective's position in the list is not its trait index.
    const std::vector<index_case> cases{
        {{{0, direction::maximize, 1.0}, {1, direction::minimize, 1.0}}, 0.1, 0},
        {{{0, direction::maximize, 2.0},
          {1, direction::minimize, 1.0},
          {2, direction::minimize, 0.5},
          {3, direction::minimize, 1.0}},
         0.1,
         0},
        {{{1, direction::maximize, 1.0}, {3, direction::minimize, 3.0}}, 0.3, 0},
        {{{0, direction::maximize, 1.0}, {2, direction::minimize, 1.0}, {3, direction::maximize, 0.2}},
         0.05,
         2},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        const index_case& k = cases[c];
        // The intensity comes from the model's own function, so this test checks how it is applied
        // and not its value.
        const double intensity = selection_intensity(k.fraction);
        struct scored {
            std::uint32_t a, b;
            double score, sd;
        };
        std::vector<scored> all;
        for (std::size_t i = 0; i < pool.size(); ++i) {
            for (std::size_t j = i + 1; j < pool.size(); ++j) {
                const double sd = dense_index_sd(f, k.objectives, pool[i], pool[j]);
                all.push_back({pool[i], pool[j],
                               dense_index_mean(f, k.objectives, pool[i], pool[j]) + intensity * sd, sd});
            }
        }
        std::stable_sort(all.begin(), all.end(),
                         [](const scored& x, const scored& y) { return x.score > y.score; });
        std::vector<scored> want;
        std::map<std::uint32_t, std::size_t> uses;
        for (const scored& s : all) {
            // Greedy from the best score down: a pair is passed over once either parent has
            // reached the cap, and only accepted pairs count as uses. With a cap of 2, after 3 x 5
            // and 3 x 8 are taken no later pair with 3 gets in.
            if (k.cap != 0 && (uses[s.a] >= k.cap || uses[s.b] >= k.cap)) continue;
            ++uses[s.a];
            ++uses[s.b];
            want.push_back(s);
        }

        rank_options options;
        options.by = criterion::usefulness;
        options.selected_fraction = k.fraction;
        // Above the 78 possible pairs, so the whole ranking is compared and the limit cuts
        // nothing.
        options.limit = 1000;
        options.max_uses_per_parent = k.cap;
        const ranking got = rank_pool(model, pool, k.objectives, options);
        ASSERT_EQ(got.best.size(), want.size());
        for (std::size_t r = 0; r < want.size(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            EXPECT_EQ(got.best[r].a, want[r].a);
            EXPECT_EQ(got.best[r].b, want[r].b);
            ASSERT_TRUE(got.best[r].index_progeny_sd.has_value());
            // The small absolute term keeps the tolerance above zero for a cross whose spread is
            // close to nothing.
            EXPECT_NEAR(*got.best[r].index_progeny_sd, want[r].sd, 1e-9 * want[r].sd + 1e-12);
            EXPECT_NEAR(got.best[r].score, want[r].score, 1e-9);
        }
        // The index's spread is not the sum of the traits' spreads: covariances within the cross count.
        double traits_sum = 0.0;
        for (std::size_t o = 0; o < k.objectives.size(); ++o)
            traits_sum +=
                got.estimates[o].progeny_sd * k.objectives[o].weight / f.inputs.models[k.objectives[o].t].sd;
        EXPECT_NE(*got.best[0].index_progeny_sd, traits_sum);
    }
}

TEST(selection_index, one_trait_ranks_on_its_own_usefulness_without_an_index) {
    const fixture f = make_fixture();
    const prediction_model model = build(f);
    const std::vector<std::uint32_t> pool{0, 1, 2, 3, 4, 5, 6};
    rank_options options;
    options.by = criterion::usefulness;
    options.limit = 100;
    const std::vector<objective> one{{3, direction::minimize, 2.5}};
    const ranking got = rank_pool(model, pool, one, options);
    // Seven lines give 7 * 6 / 2 = 21 pairs, below the limit of 100.
    ASSERT_EQ(got.best.size(), 21U);
    const trait_model& lb = f.inputs.models[3];
    for (std::size_t r = 0; r < got.best.size(); ++r) {
        EXPECT_FALSE(got.best[r].index_progeny_sd.has_value());
        // With a single objective there is one estimate per row, so the row number indexes it
        // directly.
        const trait_estimate& e = got.estimates[r];
        // The weight of 2.5 cancels against the sum of weights, leaving the standardised
        // usefulness, negated because LB is minimised. A usefulness of 2.5 against a mean of 3.0
        // and an SD of 0.5 scores 1.
        EXPECT_NEAR(got.best[r].score, -(e.usefulness - lb.mean) / lb.sd, 1e-12);
        EXPECT_NEAR(e.progeny_sd,
                    std::sqrt(lb.spread_scale * dense_covariance(f, 3, 3, got.best[r].a, got.best[r].b)),
                    1e-9);
    }
    // By mean, several traits get no index spread either.
    options.by = criterion::mean;
    const ranking by_mean =
        rank_pool(model, pool, {{{0, direction::maximize, 1.0}, {1, direction::minimize, 1.0}}}, options);
    for (const ranked_candidate& row : by_mean.best) EXPECT_FALSE(row.index_progeny_sd.has_value());
}

TEST(genetic_correlations, each_pair_of_traits_matches_the_dense_covariances) {
    const fixture f = make_fixture();
    const prediction_model model = build(f);
    const std::vector<std::size_t> all{0, 1, 2, 3};
    const auto copy = static_cast<std::uint32_t>(f.dosages.size() - 1);
    // Two of the crosses name the higher index first. Swapping the parents flips both
    // half-differences in each product, so the covariances stay the same.
    for (const auto& [a, b] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}, {4, 9}, {12, 5}, {7, 2}}) {
        SCOPED_TRACE(std::to_string(a) + " x " + std::to_string(b));
        const cross_spread spread = within_cross_spread(model, all, a, b);
        const std::vector<std::optional<double>>& got = spread.correlations;
        ASSERT_EQ(spread.variances.size(), 4U);
        for (std::size_t t = 0; t < 4; ++t) {
            const double want = f.inputs.models[t].spread_scale * dense_covariance(f, t, t, a, b);
            EXPECT_NEAR(spread.variances[t], want, 1e-9 * want) << t;
            // Exact equality ties within_cross_spread to progeny_variance's arithmetic: a change
            // in the order of operations in just one of them can fail here while still passing the
            // check above.
            EXPECT_EQ(spread.variances[t], model.progeny_variance(t, a, b)) << t;  // to the last bit
        }
        ASSERT_EQ(got.size(), 6U);
        // Follows the order of the correlations: (0,1), (0,2), (0,3), (1,2), (1,3), (2,3). It
        // advances with u and is not reset when t moves on.
        std::size_t k = 0;
        bool strong = false;
        for (std::size_t t = 0; t < 4; ++t) {
            for (std::size_t u = t + 1; u < 4; ++u, ++k) {
                // No spread scales here: √(κ_t κ_u) would appear above and below the line and
                // cancel.
                const double want =
                    dense_covariance(f, t, u, a, b) /
                    std::sqrt(dense_covariance(f, t, t, a, b) * dense_covariance(f, u, u, a, b));
                ASSERT_TRUE(got[k].has_value()) << t << "," << u;
                EXPECT_NEAR(*got[k], want, 1e-9) << t << "," << u;
                // Each cross needs at least one correlation beyond ±0.5, so that agreement isn't
                // reached merely on values near zero. This depends on the fixture's draws.
                strong = strong || std::abs(want) > 0.5;
            }
        }
        EXPECT_TRUE(strong);  // the fixture's shared effects show
        // A subset in its own order.
        const std::vector<std::size_t> two{3, 1};
        const auto pair = within_cross_spread(model, two, a, b).correlations;
        ASSERT_EQ(pair.size(), 1U);
        EXPECT_NEAR(*pair[0], *got[4], 1e-12);  // (DTF, LB) is the fifth pair of the four
    }
    // A line crossed with its copy does not segregate: no correlation to give.
    for (const auto& r : within_cross_spread(model, all, 2, copy).correlations) EXPECT_FALSE(r.has_value());
}

}  // namespace
}  // namespace tandura::test
