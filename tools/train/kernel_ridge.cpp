// Kernel-form ridge regression on mid-parent features: Gram matrices, fitting, prediction, penalty choice.
#include "kernel_ridge.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tandura::engine::model {
namespace {

// Fits and applies ridge regression through kernels between crosses, so marker-long work happens
// only per parent line. Control runs from the line Gram matrix to the cross kernel, then a
// training subset is centred and eigen-decomposed, a penalty is picked by leave-one-out error, and
// the fit is used to predict. Crosses are referred to by their index in the full kernel
// throughout, so a fit must be used with the kernel it came from. The last two functions carry
// per-cross coefficients back to lines and then to markers.
constexpr std::size_t marker_block = 1024;

// Advances the caller's state on each call, so the same seed gives the same sequence of draws.
std::uint64_t splitmix64(std::uint64_t& state) noexcept {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
}

Eigen::VectorXd gather(std::span<const double> values, std::span<const std::size_t> subset) {
    Eigen::VectorXd out(static_cast<Eigen::Index>(subset.size()));
    for (std::size_t i = 0; i < subset.size(); ++i) out(static_cast<Eigen::Index>(i)) = values[subset[i]];
    return out;
}

std::vector<Eigen::Index> as_index(std::span<const std::size_t> subset) {
    return {subset.begin(), subset.end()};
}

// The kernel of `subset` centred by its own feature means: Kc = K - 1cᵀ - c1ᵀ + g.
struct centred_block {
    Eigen::MatrixXd kernel;
    Eigen::VectorXd column_means;
    double grand_mean = 0.0;
};

// The means are taken before anything is subtracted; the kernel is symmetric, so the column means
// serve for the rows too. For [[4, 2], [2, 2]] they are 3 and 2 with grand mean 2.5, and the
// result is [[0.5, -0.5], [-0.5, 0.5]], whose rows sum to zero.
centred_block centre(const Eigen::MatrixXd& kernel, std::span<const std::size_t> subset) {
    const std::vector<Eigen::Index> idx = as_index(subset);
    centred_block block;
    block.kernel = kernel(idx, idx);
    block.column_means = block.kernel.colwise().mean().transpose();
    block.grand_mean = block.column_means.mean();
    block.kernel.rowwise() -= block.column_means.transpose();
    block.kernel.colwise() -= block.column_means;
    block.kernel.array() += block.grand_mean;
    return block;
}

// Rows of the kernel between `rows` and the training crosses, centred by the training feature means.
Eigen::MatrixXd centred_cross_rows(const Eigen::MatrixXd& kernel, std::span<const std::size_t> rows,
                                   std::span<const std::size_t> train, const Eigen::VectorXd& column_means,
                                   double grand_mean) {
    Eigen::MatrixXd block = kernel(as_index(rows), as_index(train));
    // A row's own mean is taken over the training crosses, while the column and grand means come
    // from the fit. Using means of the predicted rows instead would put them on a different origin
    // from the one alpha was solved for.
    const Eigen::VectorXd row_means = block.rowwise().mean();
    block.colwise() -= row_means;
    block.rowwise() -= column_means.transpose();
    block.array() += grand_mean;
    return block;
}

}  // namespace

Eigen::MatrixXd line_gram(const dosage_rows& rows) {
    const auto m = static_cast<Eigen::Index>(rows.line_count);
    const std::size_t p = rows.marker_count;
    std::vector<double> means(p, 0.0);
    for (std::size_t line = 0; line < rows.line_count; ++line) {
        const std::uint8_t* row = rows.dosages.data() + line * p;
        for (std::size_t j = 0; j < p; ++j) means[j] += row[j];
    }
    // The divisor is at least 1, so zero lines do not divide by zero.
    for (double& mean : means) mean /= std::max<double>(1.0, static_cast<double>(rows.line_count));

    Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(m, m);
    Eigen::MatrixXd block;
    for (std::size_t start = 0; start < p; start += marker_block) {
        const std::size_t width = std::min(marker_block, p - start);
        block.resize(m, static_cast<Eigen::Index>(width));
        for (std::size_t line = 0; line < rows.line_count; ++line) {
            const std::uint8_t* row = rows.dosages.data() + line * p + start;
            for (std::size_t j = 0; j < width; ++j) {
                block(static_cast<Eigen::Index>(line), static_cast<Eigen::Index>(j)) =
                    row[j] - means[start + j];
            }
        }
        gram.selfadjointView<Eigen::Lower>().rankUpdate(block);
    }
    // rankUpdate wrote only the lower triangle, but the mid-parent kernel looks up parents in
    // either order.
    gram.triangularView<Eigen::StrictlyUpper>() = gram.transpose();
    return gram;
}

// Crosses (0, 1) and (0, 2) get a quarter of g00 + g02 + g10 + g12, so the order of parents within
// a cross does not matter. Only j up to i is computed and then mirrored.
Eigen::MatrixXd mid_parent_kernel(const Eigen::MatrixXd& gram, const crosses& data) {
    const auto n = static_cast<Eigen::Index>(data.parents.size());
    Eigen::MatrixXd kernel(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const auto a = static_cast<Eigen::Index>(data.parents[static_cast<std::size_t>(i)][0]);
        const auto b = static_cast<Eigen::Index>(data.parents[static_cast<std::size_t>(i)][1]);
        for (Eigen::Index j = 0; j <= i; ++j) {
            const auto c = static_cast<Eigen::Index>(data.parents[static_cast<std::size_t>(j)][0]);
            const auto d = static_cast<Eigen::Index>(data.parents[static_cast<std::size_t>(j)][1]);
            const double value = 0.25 * (gram(a, c) + gram(a, d) + gram(b, c) + gram(b, d));
            kernel(i, j) = value;
            kernel(j, i) = value;
        }
    }
    return kernel;
}

double predict_kernel_ridge(const Eigen::MatrixXd& kernel, const kernel_fit& fit, std::size_t cross) {
    const std::array<std::size_t, 1> row{cross};
    const Eigen::MatrixXd centred =
        centred_cross_rows(kernel, row, fit.train, fit.column_means, fit.grand_mean);
    return fit.intercept + centred.row(0).dot(fit.alpha);
}

// Shuffles from the back, then deals by position, so fold sizes differ by at most one: 5 items in
// 2 folds give sizes 3 and 2. Zero folds acts as one, with every label 0.
std::vector<std::size_t> fold_labels(std::size_t count, std::size_t folds, std::uint64_t seed) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::uint64_t state = seed;
    for (std::size_t i = count; i > 1; --i) {
        const std::size_t j = static_cast<std::size_t>(splitmix64(state) % i);
        std::swap(order[i - 1], order[j]);
    }
    std::vector<std::size_t> labels(count);
    for (std::size_t k = 0; k < count; ++k) labels[order[k]] = k % std::max<std::size_t>(1, folds);
    return labels;
}

decomposed_subset decompose(const Eigen::MatrixXd& kernel, std::span<const double> target,
                            std::span<const std::size_t> train) {
    const centred_block block = centre(kernel, train);
    decomposed_subset out;
    out.train.assign(train.begin(), train.end());
    out.column_means = block.column_means;
    out.grand_mean = block.grand_mean;
    out.centred_target = gather(target, train);
    out.intercept = out.centred_target.mean();
    out.centred_target.array() -= out.intercept;
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(block.kernel);
    out.vectors = eigen.eigenvectors();
    // Rounding can leave tiny negative eigenvalues, which could bring value + lambda to zero or
    // below for a small penalty.
    out.values = eigen.eigenvalues().array().max(0.0);
    out.projected = out.vectors.transpose() * out.centred_target;
    out.squared_vectors = out.vectors.array().square();
    return out;
}

// Works on centred targets, so the intercept enters only as 1/n in the leverage. Take the kernel
// [[0.5, -0.5], [-0.5, 0.5]], targets 1 and 3 and lambda 1: the fitted values are -0.5 and 0.5,
// each leverage is 0.75, and the first residual is -0.5 / 0.25 = -2. That equals 1 - 3, the error
// of predicting the first cross from the second alone.
double leave_one_out_error(const decomposed_subset& subset, double lambda) {
    const auto n = static_cast<double>(subset.train.size());
    const Eigen::VectorXd shrink = subset.values.array() / (subset.values.array() + lambda);
    const Eigen::VectorXd fitted = subset.vectors * shrink.cwiseProduct(subset.projected);
    const Eigen::VectorXd leverage = (subset.squared_vectors * shrink).array() + 1.0 / n;
    double total = 0.0;
    for (Eigen::Index i = 0; i < fitted.size(); ++i) {
        const double room = 1.0 - leverage(i);
        // Written as a negation so that NaN is caught too. A single training cross has leverage 1
        // and ends here, as nothing remains to predict it from.
        if (!(room > 1e-12)) return std::numeric_limits<double>::infinity();
        const double residual = (subset.centred_target(i) - fitted(i)) / room;
        total += residual * residual;
    }
    return total;
}

std::vector<double> lambda_grid(const decomposed_subset& subset) {
    double scale = subset.values.sum() / static_cast<double>(std::max<std::size_t>(1, subset.train.size()));
    // Training crosses with identical features give a zero kernel; the fallback keeps the
    // penalties positive.
    if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
    std::vector<double> grid;
    for (int k = -6; k <= 6; ++k) grid.push_back(scale * std::pow(10.0, k / 2.0));
    return grid;
}

double choose_lambda(const decomposed_subset& subset, std::span<const double> grid) {
    if (grid.empty()) return 1.0;
    std::size_t best = 0;
    double best_error = leave_one_out_error(subset, grid[0]);
    for (std::size_t g = 1; g < grid.size(); ++g) {
        const double error = leave_one_out_error(subset, grid[g]);
        // Ties go to the later point, which is the larger penalty only when the grid ascends, as
        // lambda_grid builds it. If every error is infinite, the last point wins.
        if (error <= best_error) {
            best = g;
            best_error = error;
        }
    }
    return grid[best];
}

kernel_fit fit_kernel_ridge(const decomposed_subset& subset, double lambda) {
    kernel_fit fit;
    fit.train = subset.train;
    // Lambda must be positive: centring leaves the constant direction with an eigenvalue of zero,
    // so nothing else holds that denominator away from zero.
    fit.alpha = subset.vectors * (subset.projected.array() / (subset.values.array() + lambda)).matrix();
    fit.column_means = subset.column_means;
    fit.grand_mean = subset.grand_mean;
    fit.intercept = subset.intercept;
    fit.lambda = lambda;
    return fit;
}

// coefficient[k] belongs to cross subset[k], not to cross k. A coefficient of 0.4 adds 0.2 to each
// parent, and a line used in several crosses collects all its shares.
std::vector<double> line_weights(const crosses& data, std::span<const std::size_t> subset,
                                 std::span<const double> coefficient, std::size_t line_count) {
    std::vector<double> weights(line_count, 0.0);
    for (std::size_t k = 0; k < subset.size(); ++k) {
        const auto& parents = data.parents[subset[k]];
        weights[parents[0]] += coefficient[k] / 2.0;
        weights[parents[1]] += coefficient[k] / 2.0;
    }
    return weights;
}

// Raw dosages are enough for marker effects: the dual coefficients sum to zero, so subtracting a
// marker's mean would change nothing. Lines with zero weight, such as those in no cross of the
// subset, are skipped to save a pass over the markers.
std::vector<double> combine_rows(const dosage_rows& rows, std::span<const double> weights) {
    std::vector<double> out(rows.marker_count, 0.0);
    for (std::size_t line = 0; line < rows.line_count; ++line) {
        const double w = weights[line];
        if (w == 0.0) continue;
        const std::uint8_t* row = rows.dosages.data() + line * rows.marker_count;
        for (std::size_t j = 0; j < rows.marker_count; ++j) out[j] += w * row[j];
    }
    return out;
}

}  // namespace tandura::engine::model
