// Training on the synthetic programme: the known large effects are recovered, the penalty is a chosen grid
// point, validation figures are honest numbers, and the bundle is byte-identical from identical inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <tuple>

#include "bundle/bundle.hpp"
#include "model/prediction_model.hpp"
#include "synthetic_programme.hpp"
#include "training.hpp"

namespace tandura::test {
namespace {

using namespace engine::model;

// The programme and its training, made once for the tests that only read them.
const synthetic_programme& programme() {
    static const synthetic_programme made = make_synthetic_programme();
    return made;
}

const train::training_output& trained() {
    static const train::training_output output = [] {
        auto result = train::train(programme().inputs, train::training_options{});
        if (!result) throw std::runtime_error(result.failure().message);
        return std::move(result).value();
    }();
    return output;
}

TEST(training_test, predicted_cross_values_track_each_traits_large_marker_effect) {
    auto model = engine::bundle::build_model(trained().bundle);
    ASSERT_TRUE(model) << model.failure().message;
    const tools::genotype_matrix& m = programme().inputs.genotypes;
    for (trait t : all_traits) {
        SCOPED_TRACE(std::string(info(t).code));
        const std::size_t marker = index_of(t);
        // Mean prediction over pairs of founders homozygous for the alternate allele at the trait's large
        // marker, minus the same over pairs homozygous for the reference allele: about 2 x the per-dosage
        // effect.
        double high = 0.0;
        double low = 0.0;
        int high_n = 0;
        int low_n = 0;
        for (std::size_t a = 0; a < 22; ++a) {
            for (std::size_t b = a + 1; b < 22; ++b) {
                const std::uint8_t da = m.dosage(a, marker);
                const std::uint8_t db = m.dosage(b, marker);
                const double value = model.value().predict(t, model.value().find(m.line_ids[a]),
                                                           model.value().find(m.line_ids[b]));
                if (da == 2 && db == 2) {
                    high += value;
                    ++high_n;
                } else if (da == 0 && db == 0) {
                    low += value;
                    ++low_n;
                }
            }
        }
        ASSERT_GT(high_n, 0);
        ASSERT_GT(low_n, 0);
        const double truth = 2.0 * programme().large_effect[index_of(t)];
        EXPECT_NEAR(high / high_n - low / low_n, truth, 0.35 * std::abs(truth));
    }
}

TEST(training_test, variance_ratios_come_from_reml_and_validation_beats_the_mean_where_signal_is_strong) {
    const auto genotyped = programme().inputs.genotypes.line_ids;
    for (trait t : all_traits) {
        SCOPED_TRACE(std::string(info(t).code));
        const train::trait_summary& s = trained().summaries[index_of(t)];
        EXPECT_TRUE(std::isfinite(s.variances.lambda));
        EXPECT_GT(s.variances.lambda, 0.0);
        EXPECT_GT(s.variances.evaluations, 3U);
        EXPECT_EQ(s.cross_count, t == trait::lb ? 64U : 70U);
        EXPECT_EQ(s.parent_count, genotyped.size());
        EXPECT_EQ(s.breeding_values.size(), genotyped.size());
        EXPECT_GT(s.sd, 0.0);
        EXPECT_GT(s.spread_scale, 0.0);
        const train::validation_figures& v = s.validation;
        EXPECT_LT(v.cross_validated_mae, v.baseline_mae);
        EXPECT_GT(v.cross_validated_spearman, 0.5);
        EXPECT_GT(v.parent_disjoint_pairs, 0U);
        EXPECT_TRUE(std::isfinite(v.parent_disjoint_mae));
        EXPECT_TRUE(std::isfinite(v.parent_disjoint_spearman));
        // Every genotyped line is a parent for every trait, whether or not it ever was one.
        const auto& parents =
            trained().bundle.metadata["traits"][std::string(info(t).code)]["training_parent_ids"];
        EXPECT_EQ(parents.size(), genotyped.size());
        // The bundle carries the fit as the engine reads it.
        const trait_model& stored = trained().bundle.models[index_of(t)];
        EXPECT_TRUE(stored.has_model);
        EXPECT_EQ(stored.breeding_values, s.breeding_values);
        EXPECT_EQ(stored.marker_effects, s.marker_effects);
        EXPECT_EQ(std::tie(stored.mean, stored.sd, stored.spread_scale),
                  std::tie(s.mean, s.sd, s.spread_scale));
    }
    EXPECT_EQ(trained().bundle.map.kernel, progeny_kernel::recombinant_inbred);
    EXPECT_EQ(trained().bundle.map.positions_cm, trained().marker_cm);
}

TEST(training_test, identical_inputs_give_a_byte_identical_bundle) {
    auto again = train::train(programme().inputs, train::training_options{});
    ASSERT_TRUE(again);
    EXPECT_EQ(engine::bundle::encode(again.value().bundle), engine::bundle::encode(trained().bundle));
}

// The i-th mean of each trait split over two trials of one observation each, T<i mod 3> a step above the
// mean and U<i mod 2> as far below; `shift` added to every observation made in T0; `reversed` lists each
// line's trials backwards.
train::training_inputs with_trials(const train::training_inputs& base, double shift, bool reversed) {
    train::training_inputs inputs = base;
    std::array<std::size_t, trait_count> next{};
    inputs.trials.resize(trait_count);
    for (train::trait_mean& mean : inputs.means) {
        const std::size_t i = next[mean.trait]++;
        const double step = 0.1 * std::abs(mean.value) + 1.0;
        std::vector<tools::trial_tally> trials{
            {"T" + std::to_string(i % 3), 2020, 1, mean.value + step + (i % 3 == 0 ? shift : 0.0)},
            {"U" + std::to_string(i % 2), 2021, 1, mean.value - step}};
        if (reversed) std::swap(trials[0], trials[1]);
        mean.count = 2;
        mean.value += i % 3 == 0 ? shift / 2.0 : 0.0;
        inputs.trials[mean.trait][mean.line_id] = std::move(trials);
    }
    return inputs;
}

TEST(training_with_trials, a_trials_environment_stays_out_of_the_breeding_values) {
    const synthetic_programme programme = make_synthetic_programme();
    train::training_options options;
    options.validate = false;
    const auto plain = train::train(with_trials(programme.inputs, 0.0, false), options);
    const auto shifted = train::train(with_trials(programme.inputs, 40.0, false), options);
    const auto listed_backwards = train::train(with_trials(programme.inputs, 0.0, true), options);
    ASSERT_TRUE(plain && shifted && listed_backwards);
    // The order trials are listed in changes no sum.
    EXPECT_EQ(engine::bundle::encode(listed_backwards.value().bundle),
              engine::bundle::encode(plain.value().bundle));
    for (trait t : all_traits) {
        SCOPED_TRACE(std::string(info(t).code));
        const auto& code = std::string(info(t).code);
        const auto& configuration = plain.value().bundle.metadata["traits"][code]["model_configuration"];
        EXPECT_EQ(configuration["contemporary_groups"], 5);
        EXPECT_EQ(configuration["fixed_effects"],
                  "contemporary groups (trials: each line's mean split into its trials' means)");
        // Lines tested in T0 look better by 20 on average; T0's level takes all of it, so the breeding
        // values move together, by T0's share of the level average, and their differences stay.
        const auto& before = plain.value().summaries[index_of(t)];
        const auto& after = shifted.value().summaries[index_of(t)];
        EXPECT_NEAR(after.variances.lambda, before.variances.lambda, 1e-6 * before.variances.lambda);
        const double moved = after.breeding_values[0] - before.breeding_values[0];
        EXPECT_GT(moved, 1.0);
        for (std::size_t line = 1; line < before.breeding_values.size(); ++line)
            EXPECT_NEAR(after.breeding_values[line] - before.breeding_values[line], moved,
                        1e-5 * (1.0 + std::abs(before.sd)));
    }
}

TEST(recorded_pairs, registry_holds_each_recorded_pair_once_whatever_the_parent_order) {
    const std::vector<train::pedigree_row> pedigree{
        {"C1", "B", "A"}, {"C2", "A", "B"}, {"C3", "A", std::nullopt},          {"C4", "C", "C"},
        {"C5", "", "A"},  {"C6", "Z", "A"}, {"C7", std::nullopt, std::nullopt},
    };
    const std::vector<std::pair<std::string, std::string>> expected{{"A", "B"}, {"A", "Z"}};
    EXPECT_EQ(train::recorded_pairs(pedigree), expected);
}

}  // namespace
}  // namespace tandura::test
