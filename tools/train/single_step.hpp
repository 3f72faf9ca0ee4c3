// Single-step relationships and the mixed-model equations of one trait.
//
// Model: y_ij = b_j + u_i + e_ij for the mean y_ij of line i's n_ij observations in contemporary group j
// (a trial), Var(e_ij) = σe²/n_ij, b one fixed level per group, u ~ N(0, H σu²) over every individual of the
// pedigree, with
//     H⁻¹ = A⁻¹ + [0 0; 0 G_w⁻¹ − A22⁻¹]
// (G_w the blended genomic relationship of the genotyped lines). With λ = σe²/σu² the equations are
//     [ XᵀNX   XᵀNZ         ] [b]   [ XᵀN y ]
//     [ ZᵀNX   ZᵀNZ + λH⁻¹  ] [u] = [ ZᵀN y ]
// solved by preconditioned conjugate gradients: H⁻¹ is applied as the sparse A⁻¹ plus one dense product on
// the genotyped block, never formed as a dense N² matrix. The preconditioner is block-diagonal: the exact
// inverse of the genotyped block (a Cholesky factor), the diagonal elsewhere.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include "common/result.hpp"
#include "genomic_relationships.hpp"
#include "genotype_file.hpp"
#include "pedigree_relationships.hpp"

namespace tandura::train {

struct single_step_relationships {
    ordered_pedigree pedigree;
    std::vector<double> mendelian;
    Eigen::SparseMatrix<double> a_inverse;
    std::vector<std::uint32_t> genotyped;      // pedigree positions of the genotyped lines
    std::vector<std::uint32_t> genotype_rows;  // their rows in the genotype matrix, same order
    genomic_relationship genomic;
    Eigen::MatrixXd blended_inverse;  // G_w⁻¹
    Eigen::MatrixXd correction;       // G_w⁻¹ − A22⁻¹
};

// `genotyped_ids`: the lines whose genotype rows enter G (each must be a row of `genotypes`).
[[nodiscard]] result<single_step_relationships> build_relationships(
    const std::vector<pedigree_entry>& pedigree, const tools::genotype_matrix& genotypes,
    const std::vector<std::string>& genotyped_ids);

// The observations of a record made in one contemporary group: their share of the record's observations and
// their mean. Each part is one row of the equations.
struct group_part {
    std::uint32_t group = 0;
    double share = 1.0;
    double value = 0.0;
};

// One trait's records: line means with their observation counts, each split into its contemporary groups.
struct trait_records {
    std::vector<std::uint32_t> individual;  // pedigree position, at most one record each
    std::vector<double> value;              // mean over all the record's observations
    std::vector<double> weight;             // observation count
    // Per record: the groups its observations come from, shares summing to 1 (a line tested in several
    // trials carries each trial's environment in its mean). Empty: one group, each record one part.
    std::vector<std::vector<group_part>> parts;

    [[nodiscard]] std::size_t size() const noexcept { return value.size(); }
};

struct mme_solution {
    double mean = 0.0;          // the groups' levels averaged by their observation counts: a new line's level
    std::vector<double> level;  // per group number of the records; NaN for a group without records
    Eigen::VectorXd u;          // per pedigree position
    std::size_t iterations = 0;
    bool converged = false;
    double relative_residual = 0.0;         // ‖rhs − C x‖ / ‖rhs‖ where the solve stopped
    bool preconditioner_factorised = true;  // false: the genotyped block's factor failed, the diagonal served
};

class mixed_model_equations {
public:
    mixed_model_equations(const single_step_relationships& relationships, const trait_records& records);

    // PCG from `start` (or zero) to a relative residual of `tolerance`, or until `max_iterations`: the
    // solution says whether it got there and whether its preconditioner could be factorised.
    [[nodiscard]] mme_solution solve(double lambda, const mme_solution* start = nullptr,
                                     double tolerance = 1e-9, std::size_t max_iterations = 5000) const;

    // −2 × the REML log-likelihood with σe² profiled out, up to a constant:
    //     (n − p) log σ̂e² − q log λ + log|C(λ)|,   σ̂e² = (yᵀNy − solutionᵀ rhs) / (n − p),
    // C(λ) the coefficient matrix above, n the rows (record parts), p the groups, q the random effects. C is
    // split into the ungenotyped individuals (sparse: diagonal plus A⁻¹) and the dense rest (groups and
    // genotyped lines): the sparse
    // block by a sparse LDLᵀ whose fill-reducing ordering is computed once, its dense Schur complement by a
    // dense Cholesky, log|C| = log|C_sparse| + log|Schur|.
    struct deviance_value {
        double deviance = 0.0;
        double residual_variance = 0.0;
    };
    [[nodiscard]] deviance_value reml_deviance(double lambda) const;

    [[nodiscard]] std::size_t record_count() const noexcept { return m_records.size(); }

private:
    // The REML factorisation's fixed parts, built on first use.
    struct schur_parts {
        std::vector<std::int32_t> sparse_index;      // per pedigree position: row in the sparse block or -1
        Eigen::SparseMatrix<double> sparse_data;     // diag(n) of the ungenotyped individuals
        Eigen::SparseMatrix<double> sparse_prior;    // their A⁻¹ block, same pattern
        Eigen::SparseMatrix<double> coupling_data;   // sparse rows × dense columns: n × share to the groups
        Eigen::SparseMatrix<double> coupling_prior;  // A⁻¹ to the genotyped lines, same pattern
        std::vector<Eigen::Index> coupled_columns;   // dense columns with any entry in the coupling
        std::vector<Eigen::Triplet<double>> dense_data;   // XᵀNX, XᵀNZ and ZᵀNZ on the dense block
        std::vector<Eigen::Triplet<double>> dense_prior;  // A⁻¹ within the genotyped lines
        Eigen::VectorXd sparse_rhs;
        Eigen::VectorXd dense_rhs;
        std::optional<Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>>> factor;
    };

    void apply(double lambda, const Eigen::VectorXd& x, Eigen::VectorXd& y) const;
    void build_schur_parts() const;
    [[nodiscard]] Eigen::Index groups() const noexcept { return m_group_weight.size(); }
    // The used groups of the record at a pedigree position (empty without a record), with their shares.
    [[nodiscard]] std::span<const std::pair<Eigen::Index, double>> shares_at(Eigen::Index position) const {
        const auto first = m_share_begin[static_cast<std::size_t>(position)];
        const auto last = m_share_begin[static_cast<std::size_t>(position) + 1];
        return std::span(m_shares).subspan(first, last - first);
    }

    const single_step_relationships& m_relationships;
    trait_records m_records;
    std::vector<std::uint32_t> m_group_number;  // per used group: its number in the records
    Eigen::VectorXd m_group_weight;   // per used group: Σ n × share, XᵀNX's diagonal (XᵀNX is diagonal)
    Eigen::VectorXd m_record_weight;  // per pedigree position: n_i, or 0
    std::vector<std::size_t> m_share_begin;  // per pedigree position: its first entry in m_shares
    std::vector<std::pair<Eigen::Index, double>> m_shares;  // (used group, share), position by position
    Eigen::VectorXd m_rhs;                                  // [XᵀN y; ZᵀN y]
    double m_weighted_square = 0.0;                         // yᵀ N y
    std::size_t m_rows = 0;                                 // record parts: the rows of the equations
    std::vector<std::int32_t> m_genotyped_slot;  // per pedigree position: index in the genotyped block or -1
    mutable std::optional<schur_parts> m_schur;
};

}  // namespace tandura::train
