// Line-level validation against the same folds worked out with dense linear algebra: a small programme
// without a pedigree, so H⁻¹ is the genomic matrix's inverse, every line in one of three trials and some
// lines' means split over two.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "cross_validation.hpp"
#include "line_validation.hpp"
#include "single_step.hpp"

namespace tandura::test {
namespace {

std::uint64_t next_draw(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
}

double uniform(std::uint64_t& state) {
    return static_cast<double>(next_draw(state) >> 11U) * 0x1.0p-53;
}

struct small_case {
    std::vector<train::pedigree_entry> pedigree;
    tools::genotype_matrix genotypes;
    std::vector<std::string> ids;
    train::trait_records records;
};

// `lines` unrelated inbred lines over `markers` markers; each line's value is the sum of its dosages at the
// first ten markers, measured in trial g (level 5g) with noise; every third line also in trial g + 1.
small_case make_case(std::size_t lines, std::size_t markers, std::uint64_t seed) {
    small_case out;
    std::uint64_t state = seed;
    out.genotypes.chromosomes.assign(markers, 1);
    for (std::size_t m = 0; m < markers; ++m)
        out.genotypes.positions.push_back(static_cast<std::uint32_t>(10'000 * (m + 1)));
    for (std::size_t i = 0; i < lines; ++i) {
        const std::string id = "L" + std::to_string(100 + i);
        out.pedigree.push_back({id, {}, {}});
        out.ids.push_back(id);
        out.genotypes.line_ids.push_back(id);
        double value = 0.0;
        for (std::size_t m = 0; m < markers; ++m) {
            const std::uint8_t d = uniform(state) < 0.4 ? 2 : 0;
            out.genotypes.dosages.push_back(d);
            if (m < 10) value += d;
        }
        const auto group = static_cast<std::uint32_t>(i % 3);
        const double first = 20.0 + 5.0 * group + value + 2.0 * (uniform(state) - 0.5);
        out.records.individual.push_back(
            static_cast<std::uint32_t>(i));  // set to the pedigree position later
        if (i % 3 == 0) {
            const double second = 25.0 + 5.0 * group + value + 2.0 * (uniform(state) - 0.5);
            out.records.parts.push_back({{group, 0.5, first}, {group + 1, 0.5, second}});
            out.records.value.push_back(0.5 * (first + second));
            out.records.weight.push_back(2.0);
        } else {
            out.records.parts.push_back({{group, 1.0, first}});
            out.records.value.push_back(first);
            out.records.weight.push_back(1.0);
        }
    }
    return out;
}

struct dense_fit {
    Eigen::VectorXd levels;  // per group
    Eigen::VectorXd u;       // per line
    double mean = 0.0;       // levels averaged by their observations
};

// [XᵀNX XᵀNZ; ZᵀNX ZᵀNZ + λ G⁻¹] written out from the kept records' rows and solved by LDLᵀ.
dense_fit solve_dense(const train::trait_records& records, const std::vector<bool>& kept,
                      const Eigen::MatrixXd& g_inverse, double lambda, Eigen::Index groups) {
    const Eigen::Index q = g_inverse.rows();
    Eigen::MatrixXd c = Eigen::MatrixXd::Zero(groups + q, groups + q);
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(groups + q);
    c.bottomRightCorner(q, q) = lambda * g_inverse;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!kept[i]) continue;
        for (const train::group_part& part : records.parts[i]) {
            Eigen::VectorXd row = Eigen::VectorXd::Zero(groups + q);
            row(part.group) = 1.0;
            row(groups + records.individual[i]) = 1.0;
            const double w = records.weight[i] * part.share;
            c += w * row * row.transpose();
            rhs += w * part.value * row;
        }
    }
    // A group without kept records has no equation: pin its level so the system stays regular.
    std::vector<bool> used(static_cast<std::size_t>(groups), false);
    for (Eigen::Index g = 0; g < groups; ++g) {
        used[static_cast<std::size_t>(g)] = c(g, g) > 0.0;
        if (!used[static_cast<std::size_t>(g)]) c(g, g) = 1.0;
    }
    const Eigen::VectorXd x = c.ldlt().solve(rhs);
    dense_fit out{x.head(groups), x.tail(q), 0.0};
    double weight = 0.0;
    for (Eigen::Index g = 0; g < groups; ++g) {
        if (!used[static_cast<std::size_t>(g)]) {
            out.levels(g) = std::nan("");
            continue;
        }
        out.mean += c(g, g) * out.levels(g);
        weight += c(g, g);
    }
    out.mean /= weight;
    return out;
}

double dense_adjusted(const train::trait_records& records, std::size_t i, const dense_fit& fit) {
    double adjusted = fit.mean;
    for (const train::group_part& part : records.parts[i])
        adjusted += part.share * (part.value - fit.levels(part.group));
    return adjusted;
}

TEST(line_cross_validate, matches_the_same_folds_solved_densely) {
    small_case c = make_case(40, 120, 5);
    const auto relationships = train::build_relationships(c.pedigree, c.genotypes, c.ids);
    ASSERT_TRUE(relationships) << relationships.failure().message;
    for (std::size_t i = 0; i < c.records.size(); ++i)
        c.records.individual[i] = relationships.value().pedigree.position.at(c.ids[i]);
    const double lambda = 2.5;
    const std::size_t folds = 5;
    const std::uint64_t seed = 77;
    const train::mixed_model_equations all(relationships.value(), c.records);
    const train::mme_solution full = all.solve(lambda);
    const train::line_predictions got =
        train::line_cross_validate(relationships.value(), c.records, lambda, full, folds, seed);

    // The independent computation: the folds dealt by line, each solved densely from scratch.
    // Without recorded parents A = 2I, so H⁻¹ = A⁻¹ + G⁻¹ − A22⁻¹ is G⁻¹, laid out by pedigree position.
    const Eigen::MatrixXd by_slot = relationships.value().genomic.blended.inverse();
    const auto& genotyped = relationships.value().genotyped;
    Eigen::MatrixXd g_inverse(by_slot.rows(), by_slot.cols());
    for (Eigen::Index s = 0; s < by_slot.rows(); ++s)
        for (Eigen::Index t = 0; t < by_slot.cols(); ++t)
            g_inverse(genotyped[static_cast<std::size_t>(s)], genotyped[static_cast<std::size_t>(t)]) =
                by_slot(s, t);
    const std::vector<std::size_t> labels = train::fold_labels(c.records.size(), folds, seed);
    std::vector<double> predicted;
    std::vector<double> observed;
    std::vector<double> baseline;
    for (std::size_t fold = 0; fold < folds; ++fold) {
        std::vector<bool> kept(c.records.size());
        for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = labels[i] != fold;
        const dense_fit fit = solve_dense(c.records, kept, g_inverse, lambda, 4);
        double sum = 0.0;
        double count = 0.0;
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (kept[i]) {
                sum += dense_adjusted(c.records, i, fit);
                ++count;
            }
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (kept[i]) continue;
            predicted.push_back(fit.mean + fit.u(c.records.individual[i]));
            observed.push_back(dense_adjusted(c.records, i, fit));
            baseline.push_back(sum / count);
        }
    }
    // Every line is held out once: each trial keeps lines in every fold.
    ASSERT_EQ(got.predicted.size(), c.records.size());
    ASSERT_EQ(predicted.size(), c.records.size());
    EXPECT_EQ(got.unconverged_refits, 0U);
    EXPECT_EQ(got.refits, folds);
    for (std::size_t k = 0; k < predicted.size(); ++k) {
        EXPECT_NEAR(got.predicted[k], predicted[k], 1e-6);
        EXPECT_NEAR(got.observed[k], observed[k], 1e-6);
        EXPECT_NEAR(got.baseline[k], baseline[k], 1e-6);
    }

    // The figures, from the dense side by their definitions.
    const auto n = static_cast<double>(predicted.size());
    double mp = 0.0;
    double mo = 0.0;
    double mae = 0.0;
    double base = 0.0;
    for (std::size_t k = 0; k < predicted.size(); ++k) {
        mp += predicted[k] / n;
        mo += observed[k] / n;
        mae += std::abs(predicted[k] - observed[k]) / n;
        base += std::abs(baseline[k] - observed[k]) / n;
    }
    double sxy = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    for (std::size_t k = 0; k < predicted.size(); ++k) {
        sxy += (predicted[k] - mp) * (observed[k] - mo);
        sxx += (predicted[k] - mp) * (predicted[k] - mp);
        syy += (observed[k] - mo) * (observed[k] - mo);
    }
    const double r = sxy / std::sqrt(sxx * syy);
    const train::line_level_figures figures = train::summarise_lines(got, folds);
    EXPECT_NEAR(figures.r, r, 1e-6);
    EXPECT_NEAR(figures.mae, mae, 1e-6);
    EXPECT_NEAR(figures.baseline_mae, base, 1e-6);
    EXPECT_EQ(figures.lines, c.records.size());
    EXPECT_EQ(figures.folds, folds);
    const double half = 1.959963984540054 / std::sqrt(n - 3.0);
    EXPECT_NEAR(figures.r_low, std::tanh(std::atanh(r) - half), 1e-6);
    EXPECT_NEAR(figures.r_high, std::tanh(std::atanh(r) + half), 1e-6);
    // The markers carry the values: the model beats the trial-adjusted mean.
    EXPECT_GT(figures.r_low, 0.0);
    EXPECT_LT(figures.mae, figures.baseline_mae);

    // Seeded: the same folds again, other folds for another seed.
    const train::line_predictions again =
        train::line_cross_validate(relationships.value(), c.records, lambda, full, folds, seed);
    EXPECT_EQ(again.predicted, got.predicted);
    const train::line_predictions other =
        train::line_cross_validate(relationships.value(), c.records, lambda, full, folds, seed + 1);
    EXPECT_NE(other.predicted, got.predicted);
}

TEST(summarise_lines, leaves_figures_out_that_too_few_lines_cannot_support) {
    train::line_predictions few;
    few.predicted = {1.0, 2.0};
    few.observed = {1.5, 2.5};
    few.baseline = {2.0, 2.0};
    const train::line_level_figures two = train::summarise_lines(few, 5);
    EXPECT_TRUE(std::isnan(two.r));
    EXPECT_TRUE(std::isnan(two.mae));
    EXPECT_EQ(two.lines, 2U);
    few.predicted.push_back(3.0);
    few.observed.push_back(2.0);
    few.baseline.push_back(2.0);
    const train::line_level_figures three = train::summarise_lines(few, 5);
    EXPECT_TRUE(std::isfinite(three.r));
    EXPECT_TRUE(std::isnan(three.r_low));  // Fisher's interval needs four
}

}  // namespace
}  // namespace tandura::test
