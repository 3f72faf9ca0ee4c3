// The kernel-form ridge solution against the textbook primal one, and its leave-one-out shortcut against
// refits.
#include <gtest/gtest.h>

#include <numeric>

#include "kernel_ridge.hpp"

namespace tandura::test {
namespace {

using namespace engine::model;

// One random problem in both forms: dosages and crosses for the kernel route, and an explicit
// feature matrix for the primal one.
struct small_problem {
    std::vector<std::uint8_t> dosages;  // 8 lines x 6 markers
    crosses data;
    Eigen::MatrixXd features;  // mid-parent rows, one per cross
};

// Builds the same problem on every call from a fixed starting state.
small_problem make_problem() {
    small_problem p;
    std::uint64_t state = 7;
    const auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the high 31 bits, since the low bits of a power-of-two congruential generator
        // repeat with short periods.
        return state >> 33U;
    };
    for (int i = 0; i < 8 * 6; ++i) p.dosages.push_back(static_cast<std::uint8_t>(next() % 3));
    for (std::uint32_t a = 0; a < 8; ++a) {
        // Steps of two pair each line with every second later one: 0 with 1, 3, 5 and 7, then 1
        // with 2, 4 and 6, giving 16 distinct crosses over all eight lines.
        for (std::uint32_t b = a + 1; b < 8; b += 2) {
            p.data.parents.push_back({a, b});
            p.data.target.push_back(static_cast<double>(next() % 1000) / 10.0);
        }
    }
    p.features.resize(static_cast<Eigen::Index>(p.data.parents.size()), 6);
    for (std::size_t i = 0; i < p.data.parents.size(); ++i) {
        for (int j = 0; j < 6; ++j) {
            // Dosages are stored line by line, six to a line. Parents with 2 and 1 give 1.5;
            // dividing by 2.0 keeps the half.
            p.features(static_cast<Eigen::Index>(i), j) =
                (p.dosages[p.data.parents[i][0] * 6 + j] + p.dosages[p.data.parents[i][1] * 6 + j]) / 2.0;
        }
    }
    return p;
}

TEST(kernel_ridge, dual_solution_equals_primal_ridge_with_an_unpenalised_intercept) {
    const small_problem p = make_problem();
    const dosage_rows rows{p.dosages, 8, 6};
    const Eigen::MatrixXd kernel = mid_parent_kernel(line_gram(rows), p.data);
    // Trains on the first 14 of the 16 crosses, leaving two that the fit has not seen.
    std::vector<std::size_t> train(p.data.target.size() - 2);
    std::iota(train.begin(), train.end(), std::size_t{0});
    const double lambda = 0.7;
    const kernel_fit fit = fit_kernel_ridge(decompose(kernel, p.data.target, train), lambda);

    // Primal: centre features and target over the training crosses, solve (XᵀX + lambda I) beta = Xᵀy.
    const auto n = static_cast<Eigen::Index>(train.size());
    // topRows matches the training set only because train is 0, 1, 2 and so on without gaps.
    const Eigen::MatrixXd x = p.features.topRows(n);
    const Eigen::RowVectorXd mean = x.colwise().mean();
    // Centring takes the intercept out of the penalised system; it comes back as y's mean in the
    // prediction.
    const Eigen::MatrixXd xc = x.rowwise() - mean;
    const Eigen::VectorXd y = Eigen::Map<const Eigen::VectorXd>(p.data.target.data(), n);
    const Eigen::VectorXd yc = y.array() - y.mean();
    const Eigen::VectorXd beta =
        (xc.transpose() * xc + lambda * Eigen::MatrixXd::Identity(6, 6)).ldlt().solve(xc.transpose() * yc);

    // Covers the two held-out crosses as well, where agreement cannot come from merely reproducing
    // the training fit.
    for (std::size_t cross = 0; cross < p.data.target.size(); ++cross) {
        const double primal = y.mean() + (p.features.row(static_cast<Eigen::Index>(cross)) - mean).dot(beta);
        EXPECT_NEAR(predict_kernel_ridge(kernel, fit, cross), primal, 1e-9) << cross;
    }

    // Marker effects and centring rebuilt from line weights give the same predictions as the kernel.
    const std::vector<double> alpha(fit.alpha.data(), fit.alpha.data() + fit.alpha.size());
    // Each cross's alpha is passed on to its parent lines, and the weighted sum of dosage rows is
    // then beta, one effect per marker.
    const std::vector<double> effects = combine_rows(rows, line_weights(p.data, train, alpha, 8));
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(effects[static_cast<std::size_t>(j)], beta(j), 1e-9);
    // The same route with equal shares of 1/14 must return the feature means used for centring.
    const std::vector<double> share(train.size(), 1.0 / static_cast<double>(train.size()));
    const std::vector<double> centring = combine_rows(rows, line_weights(p.data, train, share, 8));
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(centring[static_cast<std::size_t>(j)], mean(j), 1e-12);
}

// For each penalty, 16 fits that each leave one cross out are compared with one decomposition of
// all the crosses.
TEST(kernel_ridge, leave_one_out_shortcut_equals_refitting_without_each_cross) {
    const small_problem p = make_problem();
    const Eigen::MatrixXd kernel = mid_parent_kernel(line_gram({p.dosages, 8, 6}), p.data);
    std::vector<std::size_t> all(p.data.target.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    for (double lambda : {0.05, 1.0, 20.0}) {
        double refit_error = 0.0;
        for (std::size_t out : all) {
            std::vector<std::size_t> rest;
            for (std::size_t i : all) {
                if (i != out) rest.push_back(i);
            }
            const kernel_fit fit = fit_kernel_ridge(decompose(kernel, p.data.target, rest), lambda);
            // A sum of squares, not a mean, so leave_one_out_error has to return the sum too.
            refit_error += std::pow(p.data.target[out] - predict_kernel_ridge(kernel, fit, out), 2);
        }
        EXPECT_NEAR(leave_one_out_error(decompose(kernel, p.data.target, all), lambda), refit_error,
                    1e-8 * refit_error)
            << lambda;
    }
}

// 23 labels over 5 folds with sizes of 4 or 5 can only be three folds of 5 and two of 4. The same
// seed must repeat the labels and another must change them.
TEST(kernel_ridge, fold_labels_are_balanced_and_repeatable) {
    const std::vector<std::size_t> labels = fold_labels(23, 5, 99);
    EXPECT_EQ(labels, fold_labels(23, 5, 99));
    EXPECT_NE(labels, fold_labels(23, 5, 100));
    std::vector<int> sizes(5, 0);
    // at() throws on a label of 5 or more, so an out-of-range fold fails the test instead of
    // writing past the vector.
    for (std::size_t l : labels) ++sizes.at(l);
    for (int size : sizes) EXPECT_TRUE(size == 4 || size == 5);
}

}  // namespace
}  // namespace tandura::test
