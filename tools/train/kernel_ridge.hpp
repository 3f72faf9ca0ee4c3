// Ridge regression on centred mid-parent marker features, solved in its kernel (dual) form.
//
// With n crosses and p markers (n much smaller than p), ridge regression of a target y on features F (n x p)
// centred by their training means is solved as (Kc + lambda I) alpha = y - mean(y), where Kc is the centred
// n x n kernel F Fᵀ; the marker effects are then beta = Fcᵀ alpha. A cross's feature row is the mid-point of
// its parents' dosage rows, so the kernel of two crosses is a quarter of the sum of four entries of the
// line-level Gram matrix: the p-long work is done once per line, never per cross.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <Eigen/Dense>

namespace tandura::engine::model {

// Dosage rows of the lines that act as parents, line-major, 0..2, `marker_count` per line.
struct dosage_rows {
    std::span<const std::uint8_t> dosages;
    std::size_t line_count = 0;
    std::size_t marker_count = 0;
};

// Gram matrix of the lines' dosage rows after subtracting each marker's mean over these lines. The shift does
// not change any centred kernel below; it only keeps the numbers small.
[[nodiscard]] Eigen::MatrixXd line_gram(const dosage_rows& rows);

struct crosses {
    std::vector<std::array<std::uint32_t, 2>> parents;  // rows of the line Gram matrix
    std::vector<double> target;
};

// K_ij = f_i · f_j for the mid-parent features f (uncentred, up to the shift of line_gram).
[[nodiscard]] Eigen::MatrixXd mid_parent_kernel(const Eigen::MatrixXd& gram, const crosses& data);

// A model fitted on a subset of crosses, able to predict any other cross of the same kernel.
struct kernel_fit {
    std::vector<std::size_t> train;  // crosses it was fitted on
    Eigen::VectorXd alpha;           // dual coefficients, one per training cross; they sum to zero
    Eigen::VectorXd column_means;    // of the kernel over the training crosses, to centre a new cross's row
    double grand_mean = 0.0;         // mean of those column means
    double intercept = 0.0;          // mean target of the training crosses
    double lambda = 0.0;
};

[[nodiscard]] double predict_kernel_ridge(const Eigen::MatrixXd& kernel, const kernel_fit& fit,
                                          std::size_t cross);

// Deterministic fold labels 0..folds-1 for `count` items: a seeded shuffle dealt round-robin.
[[nodiscard]] std::vector<std::size_t> fold_labels(std::size_t count, std::size_t folds, std::uint64_t seed);

// The centred kernel of a training subset, eigen-decomposed once: the fit for any penalty and its exact
// leave-one-out errors then cost O(n²) each. Ridge with an unpenalised intercept is a linear smoother with
// hat matrix H = 11ᵀ/n + Kc (Kc + lambda I)⁻¹, so the leave-one-out residual of cross i is e_i / (1 - H_ii)
// exactly.
struct decomposed_subset {
    std::vector<std::size_t> train;
    Eigen::VectorXd column_means;
    double grand_mean = 0.0;
    double intercept = 0.0;  // mean target
    Eigen::VectorXd centred_target;
    Eigen::MatrixXd vectors;    // eigenvectors of the centred kernel
    Eigen::VectorXd values;     // its eigenvalues, rounding negatives cleared
    Eigen::VectorXd projected;  // vectorsᵀ centred_target
    Eigen::MatrixXd squared_vectors;
};

[[nodiscard]] decomposed_subset decompose(const Eigen::MatrixXd& kernel, std::span<const double> target,
                                          std::span<const std::size_t> train);
// Sum of squared leave-one-out residuals at `lambda`.
[[nodiscard]] double leave_one_out_error(const decomposed_subset& subset, double lambda);
// The penalties tried: 13 points, half a decade apart, from 1e-3 to 1e3 times the mean diagonal of the
// centred kernel, so the grid follows the scale of the markers rather than fixed numbers.
[[nodiscard]] std::vector<double> lambda_grid(const decomposed_subset& subset);
// The grid point with the least leave-one-out error; on a tie the larger penalty, as the more cautious model.
[[nodiscard]] double choose_lambda(const decomposed_subset& subset, std::span<const double> grid);
[[nodiscard]] kernel_fit fit_kernel_ridge(const decomposed_subset& subset, double lambda);

// Weight of each line in a combination of the crosses' feature rows: sum over crosses of coefficient / 2 for
// each parent. Marker effects and feature means are such combinations of the lines' dosage rows.
[[nodiscard]] std::vector<double> line_weights(const crosses& data, std::span<const std::size_t> subset,
                                               std::span<const double> coefficient, std::size_t line_count);

// sum over lines of weight x dosage row: a p-long marker vector.
[[nodiscard]] std::vector<double> combine_rows(const dosage_rows& rows, std::span<const double> weights);

}  // namespace tandura::engine::model
