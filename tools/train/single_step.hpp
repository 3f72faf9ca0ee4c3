// Single-step relationships and the mixed-model equations of one trait.
//
// Model: y_i = b_g(i) + u_i + e_i for every phenotyped line's mean y_i over n_i observations, Var(e_i) =
// σe²/n_i, b one fixed level per contemporary group (the line's first trial year: lines tested once carry
// that year's environment whole), u ~ N(0, H σu²) over every individual of the pedigree, with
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

// One trait's records: line means with their observation counts and contemporary groups.
struct trait_records {
    std::vector<std::uint32_t> individual;  // pedigree position, at most one record each
    std::vector<double> value;
    std::vector<double> weight;        // observation count
    std::vector<std::uint32_t> group;  // contemporary group per record; empty: one group for all

    [[nodiscard]] std::size_t size() const noexcept { return value.size(); }
    [[nodiscard]] std::uint32_t group_of(std::size_t record) const {
        return group.empty() ? 0 : group[record];
    }
};

struct mme_solution {
    double mean = 0.0;          // the groups' levels averaged by their observation counts: a new line's level
    std::vector<double> level;  // per group number of the records; NaN for a group without records
    Eigen::VectorXd u;          // per pedigree position
    std::size_t iterations = 0;
    bool converged = false;
};

class mixed_model_equations {
public:
    mixed_model_equations(const single_step_relationships& relationships, const trait_records& records);

    // PCG from `start` (or zero) to a relative residual of `tolerance`.
    [[nodiscard]] mme_solution solve(double lambda, const mme_solution* start = nullptr,
                                     double tolerance = 1e-9, std::size_t max_iterations = 5000) const;

    // −2 × the REML log-likelihood with σe² profiled out, up to a constant:
    //     (n − p) log σ̂e² − q log λ + log|C(λ)|,   σ̂e² = (yᵀNy − solutionᵀ rhs) / (n − p),
    // C(λ) the coefficient matrix above, p the groups, q the random effects. C is split into the ungenotyped
    // individuals (sparse: diagonal plus A⁻¹) and the dense rest (groups and genotyped lines): the sparse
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
        Eigen::SparseMatrix<double> coupling_data;   // sparse rows × dense columns: n to the groups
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

    const single_step_relationships& m_relationships;
    trait_records m_records;
    std::vector<std::uint32_t> m_group_number;   // per used group: its number in the records
    Eigen::VectorXd m_group_weight;              // per used group: Σ n
    Eigen::VectorXd m_record_weight;             // per pedigree position: n_i, or 0
    std::vector<std::int32_t> m_record_group;    // per pedigree position: used group of its record, or -1
    Eigen::VectorXd m_rhs;                       // [XᵀN y; ZᵀN y]
    double m_weighted_square = 0.0;              // yᵀ N y
    std::vector<std::int32_t> m_genotyped_slot;  // per pedigree position: index in the genotyped block or -1
    mutable std::optional<schur_parts> m_schur;
};

}  // namespace tandura::train
