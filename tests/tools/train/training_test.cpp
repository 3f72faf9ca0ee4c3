// Training on the synthetic programme: the known large effects are recovered, the penalty is a chosen grid
// point, validation figures are honest numbers, and the bundle is byte-identical from identical inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "bundle/bundle.hpp"
#include "model/prediction_model.hpp"
#include "synthetic_programme.hpp"
#include "training.hpp"

namespace tandura::test {
namespace {

using namespace engine::model;

class training_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_programme = new synthetic_programme(make_synthetic_programme());
        auto trained = train::train(s_programme->inputs, train::training_options{});
        ASSERT_TRUE(trained) << trained.failure().message;
        s_output = new train::training_output(std::move(trained).value());
    }
    static void TearDownTestSuite() {
        delete s_output;
        delete s_programme;
    }
    static synthetic_programme* s_programme;
    static train::training_output* s_output;
};
synthetic_programme* training_test::s_programme = nullptr;
train::training_output* training_test::s_output = nullptr;

TEST_F(training_test, predicted_cross_values_track_each_traits_large_marker_effect) {
    auto model = engine::bundle::build_model(s_output->bundle);
    ASSERT_TRUE(model) << model.failure().message;
    const tools::genotype_matrix& m = s_programme->inputs.genotypes;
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
        const double truth = 2.0 * s_programme->large_effect[index_of(t)];
        EXPECT_NEAR(high / high_n - low / low_n, truth, 0.35 * std::abs(truth));
    }
}

TEST_F(training_test, variance_ratios_come_from_reml_and_validation_beats_the_mean_where_signal_is_strong) {
    const auto genotyped = s_programme->inputs.genotypes.line_ids;
    for (trait t : all_traits) {
        SCOPED_TRACE(std::string(info(t).code));
        const train::trait_summary& s = s_output->summaries[index_of(t)];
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
            s_output->bundle.metadata["traits"][std::string(info(t).code)]["training_parent_ids"];
        EXPECT_EQ(parents.size(), genotyped.size());
        // The bundle carries the fit as the engine reads it.
        const trait_model& stored = s_output->bundle.models[index_of(t)];
        EXPECT_TRUE(stored.has_model);
        EXPECT_EQ(stored.breeding_values, s.breeding_values);
        EXPECT_EQ(stored.marker_effects, s.marker_effects);
        EXPECT_EQ(std::tie(stored.mean, stored.sd, stored.spread_scale),
                  std::tie(s.mean, s.sd, s.spread_scale));
    }
    EXPECT_EQ(s_output->bundle.map.kernel, progeny_kernel::recombinant_inbred);
    EXPECT_EQ(s_output->bundle.map.positions_cm, s_output->marker_cm);
}

TEST_F(training_test, identical_inputs_give_a_byte_identical_bundle) {
    auto again = train::train(s_programme->inputs, train::training_options{});
    ASSERT_TRUE(again);
    EXPECT_EQ(engine::bundle::encode(again.value().bundle), engine::bundle::encode(s_output->bundle));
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
