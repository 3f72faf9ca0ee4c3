// Building H⁻¹'s parts, the PCG solve of the single-step equations and the REML deviance for λ.
#include "single_step.hpp"

#include <cmath>
#include <limits>
#include <unordered_map>

namespace tandura::train {
namespace {

std::optional<Eigen::MatrixXd> inverse_of(const Eigen::MatrixXd& matrix) {
    const Eigen::LLT<Eigen::MatrixXd> factor(matrix);
    if (factor.info() != Eigen::Success) return std::nullopt;
    return factor.solve(Eigen::MatrixXd::Identity(matrix.rows(), matrix.cols()));
}

}  // namespace

result<single_step_relationships> build_relationships(const std::vector<pedigree_entry>& pedigree,
                                                      const tools::genotype_matrix& genotypes,
                                                      const std::vector<std::string>& genotyped_ids) {
    auto ordered = order_pedigree(pedigree);
    if (!ordered) return ordered.failure();
    single_step_relationships out;
    out.pedigree = std::move(ordered).value();
    out.mendelian = mendelian_variances(out.pedigree);
    out.a_inverse = inverse_relationship(out.pedigree, out.mendelian);

    std::unordered_map<std::string, std::uint32_t> row_of;
    for (std::size_t r = 0; r < genotypes.line_count(); ++r)
        row_of.emplace(genotypes.line_ids[r], static_cast<std::uint32_t>(r));
    for (const std::string& id : genotyped_ids) {
        const auto position = out.pedigree.position.find(id);
        const auto row = row_of.find(id);
        if (position == out.pedigree.position.end() || row == row_of.end())
            return error{"data", id + ": a genotyped line needs a genotype row and a pedigree entry"};
        out.genotyped.push_back(position->second);
        out.genotype_rows.push_back(row->second);
    }
    if (out.genotyped.size() < 2) return error{"data", "fewer than two genotyped lines"};

    const Eigen::MatrixXd a22 = relationship_block(out.pedigree, out.mendelian, out.genotyped);
    out.genomic = blend_genomic(genotypes, out.genotype_rows, a22);
    auto blended_inverse = inverse_of(out.genomic.blended);
    auto a22_inverse = inverse_of(a22);
    if (!blended_inverse || !a22_inverse)
        return error{"data", "the relationship matrix of the genotyped lines is singular (duplicate lines?)"};
    out.blended_inverse = std::move(*blended_inverse);
    out.correction = out.blended_inverse - *a22_inverse;
    return out;
}

mixed_model_equations::mixed_model_equations(const single_step_relationships& relationships,
                                             const trait_records& records)
    : m_relationships(relationships), m_records(records) {
    const auto n = static_cast<Eigen::Index>(relationships.pedigree.size());
    m_record_weight = Eigen::VectorXd::Zero(n);
    m_rhs = Eigen::VectorXd::Zero(n + 1);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto k = static_cast<Eigen::Index>(records.individual[i]);
        m_record_weight(k) += records.weight[i];
        m_rhs(0) += records.weight[i] * records.value[i];
        m_rhs(1 + k) += records.weight[i] * records.value[i];
        m_weighted_square += records.weight[i] * records.value[i] * records.value[i];
    }
    m_genotyped_slot.assign(relationships.pedigree.size(), -1);
    for (std::size_t s = 0; s < relationships.genotyped.size(); ++s)
        m_genotyped_slot[relationships.genotyped[s]] = static_cast<std::int32_t>(s);
}

void mixed_model_equations::apply(double lambda, const Eigen::VectorXd& x, Eigen::VectorXd& y) const {
    const auto n = static_cast<Eigen::Index>(m_relationships.pedigree.size());
    const auto& genotyped = m_relationships.genotyped;
    const auto u = x.tail(n);
    y.resize(n + 1);
    y.tail(n).noalias() = lambda * (m_relationships.a_inverse * u);
    Eigen::VectorXd block(static_cast<Eigen::Index>(genotyped.size()));
    for (std::size_t s = 0; s < genotyped.size(); ++s) block(static_cast<Eigen::Index>(s)) = u(genotyped[s]);
    const Eigen::VectorXd corrected = lambda * (m_relationships.correction * block);
    for (std::size_t s = 0; s < genotyped.size(); ++s)
        y(1 + genotyped[s]) += corrected(static_cast<Eigen::Index>(s));
    y.tail(n) += m_record_weight.cwiseProduct(u) + m_record_weight * x(0);
    y(0) = m_record_weight.sum() * x(0) + m_record_weight.dot(u);
}

mme_solution mixed_model_equations::solve(double lambda, const mme_solution* start, double tolerance,
                                          std::size_t max_iterations) const {
    const auto n = static_cast<Eigen::Index>(m_relationships.pedigree.size());
    const auto& genotyped = m_relationships.genotyped;
    const auto& a_inverse = m_relationships.a_inverse;
    const auto m = static_cast<Eigen::Index>(genotyped.size());

    // Block-diagonal preconditioner.
    Eigen::VectorXd diagonal(n + 1);
    diagonal(0) = m_record_weight.sum();
    for (Eigen::Index k = 0; k < n; ++k)
        diagonal(1 + k) = m_record_weight(k) + lambda * a_inverse.coeff(k, k);
    Eigen::MatrixXd block = lambda * m_relationships.correction;
    for (Eigen::Index s = 0; s < m; ++s) {
        const Eigen::Index column = genotyped[s];
        for (Eigen::SparseMatrix<double>::InnerIterator it(a_inverse, column); it; ++it) {
            const std::int32_t slot = m_genotyped_slot[it.row()];
            if (slot >= 0) block(slot, s) += lambda * it.value();
        }
        block(s, s) += m_record_weight(column);
    }
    const Eigen::LLT<Eigen::MatrixXd> block_factor(block);
    auto precondition = [&](const Eigen::VectorXd& r, Eigen::VectorXd& z) {
        z = r.cwiseQuotient(diagonal);
        Eigen::VectorXd part(m);
        for (Eigen::Index s = 0; s < m; ++s) part(s) = r(1 + genotyped[s]);
        part = block_factor.solve(part);
        for (Eigen::Index s = 0; s < m; ++s) z(1 + genotyped[s]) = part(s);
    };

    Eigen::VectorXd x = Eigen::VectorXd::Zero(n + 1);
    if (start != nullptr && start->u.size() == n) {
        x(0) = start->mean;
        x.tail(n) = start->u;
    }
    Eigen::VectorXd r;
    apply(lambda, x, r);
    r = m_rhs - r;
    const double target = tolerance * m_rhs.norm();
    Eigen::VectorXd z;
    precondition(r, z);
    Eigen::VectorXd p = z;
    double rz = r.dot(z);
    Eigen::VectorXd q;
    mme_solution out;
    for (; out.iterations < max_iterations; ++out.iterations) {
        if (r.norm() <= target) {
            out.converged = true;
            break;
        }
        apply(lambda, p, q);
        const double alpha = rz / p.dot(q);
        x += alpha * p;
        r -= alpha * q;
        precondition(r, z);
        const double next = r.dot(z);
        p = z + (next / rz) * p;
        rz = next;
    }
    out.mean = x(0);
    out.u = x.tail(n);
    return out;
}

mixed_model_equations::deviance_value mixed_model_equations::reml_deviance(double lambda) const {
    const auto n = static_cast<Eigen::Index>(m_relationships.pedigree.size());
    if (!m_factor) {
        // Both parts on one pattern (explicit zeros kept), so C(λ) = data + λ prior keeps it for every λ.
        const auto& genotyped = m_relationships.genotyped;
        std::vector<Eigen::Triplet<double>> prior;
        std::vector<Eigen::Triplet<double>> data;
        const auto& a_inverse = m_relationships.a_inverse;
        for (Eigen::Index column = 0; column < n; ++column) {
            for (Eigen::SparseMatrix<double>::InnerIterator it(a_inverse, column); it; ++it) {
                prior.emplace_back(1 + it.row(), 1 + column, it.value());
                data.emplace_back(1 + it.row(), 1 + column, 0.0);
            }
        }
        const auto m = static_cast<Eigen::Index>(genotyped.size());
        for (Eigen::Index s = 0; s < m; ++s) {
            for (Eigen::Index t = 0; t < m; ++t) {
                prior.emplace_back(1 + genotyped[t], 1 + genotyped[s], m_relationships.correction(t, s));
                data.emplace_back(1 + genotyped[t], 1 + genotyped[s], 0.0);
            }
        }
        prior.emplace_back(0, 0, 0.0);
        data.emplace_back(0, 0, m_record_weight.sum());
        for (Eigen::Index k = 0; k < n; ++k) {
            const double w = m_record_weight(k);
            if (w == 0.0) continue;
            for (const auto& [row, column, value] :
                 {std::tuple{Eigen::Index{0}, 1 + k, w}, std::tuple{1 + k, Eigen::Index{0}, w},
                  std::tuple{1 + k, 1 + k, w}}) {
                data.emplace_back(row, column, value);
                prior.emplace_back(row, column, 0.0);
            }
        }
        m_prior_part.resize(n + 1, n + 1);
        m_data_part.resize(n + 1, n + 1);
        m_prior_part.setFromTriplets(prior.begin(), prior.end());
        m_data_part.setFromTriplets(data.begin(), data.end());
        m_factor.emplace();
        m_factor->analyzePattern(m_data_part + m_prior_part);
    }
    const Eigen::SparseMatrix<double> coefficients = m_data_part + lambda * m_prior_part;
    m_factor->factorize(coefficients);
    deviance_value out;
    if (m_factor->info() != Eigen::Success || (m_factor->vectorD().array() <= 0.0).any()) {
        out.deviance = std::numeric_limits<double>::infinity();
        return out;
    }
    const Eigen::VectorXd solution = m_factor->solve(m_rhs);
    const double degrees = static_cast<double>(m_records.size()) - 1.0;
    out.residual_variance = (m_weighted_square - solution.dot(m_rhs)) / degrees;
    const double log_determinant = m_factor->vectorD().array().log().sum();
    out.deviance = degrees * std::log(out.residual_variance) - static_cast<double>(n) * std::log(lambda) +
                   log_determinant;
    return out;
}

}  // namespace tandura::train
