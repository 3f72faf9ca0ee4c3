// Building H⁻¹'s parts, the PCG solve of the single-step equations and the REML deviance for λ.
#include "single_step.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace tandura::train {
namespace {

// Inverts by Cholesky, so the matrix must be symmetric and positive definite. Anything else gives
// nullopt, which build_relationships turns into an error.
std::optional<Eigen::MatrixXd> inverse_of(const Eigen::MatrixXd& matrix) {
    const Eigen::LLT<Eigen::MatrixXd> factor(matrix);
    if (factor.info() != Eigen::Success) return std::nullopt;
    return factor.solve(Eigen::MatrixXd::Identity(matrix.rows(), matrix.cols()));
}

// The data and prior parts of one block, entered on a common pattern (explicit zeros kept) so that
// data + λ prior has the same pattern for every λ and one symbolic analysis serves them all.
struct paired_pattern {
    std::vector<Eigen::Triplet<double>> data;
    std::vector<Eigen::Triplet<double>> prior;

    // Both lists get an entry at the same place even when one value is zero. setFromTriplets sums
    // repeated places and keeps zeros, so the two matrices end with equal patterns.
    void add(Eigen::Index row, Eigen::Index column, double data_value, double prior_value) {
        data.emplace_back(row, column, data_value);
        prior.emplace_back(row, column, prior_value);
    }
    void assemble(Eigen::Index rows, Eigen::Index columns, Eigen::SparseMatrix<double>& data_matrix,
                  Eigen::SparseMatrix<double>& prior_matrix) const {
        data_matrix.resize(rows, columns);
        data_matrix.setFromTriplets(data.begin(), data.end());
        prior_matrix.resize(rows, columns);
        prior_matrix.setFromTriplets(prior.begin(), prior.end());
    }
};

// Sorts A⁻¹'s entries into the ungenotyped block, its coupling to the dense columns, and the dense block.
template <typename dense_column>
void split_prior(const Eigen::SparseMatrix<double>& a_inverse, const std::vector<std::int32_t>& sparse_index,
                 dense_column dense_of, paired_pattern& sparse, paired_pattern& coupling,
                 std::vector<Eigen::Triplet<double>>& dense) {
    for (Eigen::Index column = 0; column < a_inverse.outerSize(); ++column) {
        // sparse_index holds a line's number among the ungenotyped lines, or -1 for a genotyped
        // line, so the signs of r and c tell which block an entry belongs to.
        const std::int32_t c = sparse_index[column];
        for (Eigen::SparseMatrix<double>::InnerIterator it(a_inverse, column); it; ++it) {
            const std::int32_t r = sparse_index[it.row()];
            if (r >= 0 && c >= 0)
                sparse.add(r, c, 0.0, it.value());
            else if (r >= 0)
                coupling.add(r, dense_of(column), 0.0, it.value());
            else if (c < 0)
                dense.emplace_back(dense_of(it.row()), dense_of(column), it.value());
        }
    }
}

// True when all the given rows equal the first one marker by marker; a single differing dosage
// makes it false. `rows` must not be empty, which build_relationships ensures by checking for two
// lines first.
bool every_marker_monomorphic(const tools::genotype_matrix& genotypes,
                              const std::vector<std::uint32_t>& rows) {
    const std::size_t markers = genotypes.marker_count();
    const auto row_start = [&](std::uint32_t row) {
        // Dosages lie line after line, so a row starts at row × markers. The row is widened before
        // the product so that large tables do not overflow 32 bits.
        return genotypes.dosages.data() + static_cast<std::size_t>(row) * markers;
    };
    const std::uint8_t* first = row_start(rows.front());
    return std::all_of(rows.begin(), rows.end(),
                       [&](std::uint32_t row) { return std::equal(first, first + markers, row_start(row)); });
}

// The genotyped lines' block of the coefficient matrix: ZᵀNZ + λ(A⁻¹ + G_w⁻¹ − A22⁻¹) on those lines.
Eigen::MatrixXd genotyped_block(const single_step_relationships& relationships,
                                const std::vector<std::int32_t>& genotyped_slot,
                                const Eigen::VectorXd& record_weight, double lambda) {
    const auto& genotyped = relationships.genotyped;
    // Starts from the dense λ(G_w⁻¹ − A22⁻¹). The loop then adds the entries of A⁻¹ whose row and
    // column are both genotyped, and the records' weight on the diagonal, which is zero for a line
    // without records.
    Eigen::MatrixXd block = lambda * relationships.correction;
    for (std::size_t s = 0; s < genotyped.size(); ++s) {
        const auto column = static_cast<Eigen::Index>(genotyped[s]);
        for (Eigen::SparseMatrix<double>::InnerIterator it(relationships.a_inverse, column); it; ++it) {
            const std::int32_t slot = genotyped_slot[static_cast<std::size_t>(it.row())];
            if (slot >= 0) block(slot, static_cast<Eigen::Index>(s)) += lambda * it.value();
        }
        block(static_cast<Eigen::Index>(s), static_cast<Eigen::Index>(s)) += record_weight(column);
    }
    return block;
}

// [b; u] to start PCG from: a previous solution's levels (its mean for a group it lacks) and u, or zero.
Eigen::VectorXd starting_point(const mme_solution* start, const std::vector<std::uint32_t>& group_number,
                               Eigen::Index individuals) {
    const auto p = static_cast<Eigen::Index>(group_number.size());
    Eigen::VectorXd x = Eigen::VectorXd::Zero(p + individuals);
    // A solution for another number of individuals cannot be lined up with this pedigree, so it is
    // ignored and the solve starts from zero.
    if (start == nullptr || start->u.size() != individuals) return x;
    for (Eigen::Index g = 0; g < p; ++g) {
        const std::uint32_t number = group_number[static_cast<std::size_t>(g)];
        // solve() leaves NaN at group numbers it had no records for. With previous levels {5, NaN,
        // 7} and mean 6, group 1 starts at 6, and so does group 4, which lies past the end.
        const bool known = number < start->level.size() && std::isfinite(start->level[number]);
        x(g) = known ? start->level[number] : start->mean;
    }
    x.tail(individuals) = start->u;
    return x;
}

}  // namespace

// Orders the pedigree first, since all later positions refer to that order, then matches each
// genotyped id to its pedigree position and genotype row. The matrix work starts only after the
// checks for missing ids, too few lines, no markers and markers without variation.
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
        // These two lists grow together, so slot s means the same line in `genotyped`,
        // `genotype_rows`, A22, the blended matrix and `correction`. Reordering one of them alone
        // would mix up lines.
        out.genotyped.push_back(position->second);
        out.genotype_rows.push_back(row->second);
    }
    if (out.genotyped.size() < 2)
        return error{"data", std::to_string(out.genotyped.size()) + " genotyped line" +
                                 (out.genotyped.size() == 1 ? "" : "s") +
                                 ": genomic relationships need at least two lines with genotypes"};
    if (genotypes.marker_count() == 0) return error{"data", "no markers: genomic relationships need markers"};
    if (every_marker_monomorphic(genotypes, out.genotype_rows))
        return error{"data", "every marker has the same genotype in all " +
                                 std::to_string(out.genotyped.size()) +
                                 " genotyped lines: the markers carry no relationship between them"};

    const Eigen::MatrixXd a22 = relationship_block(out.pedigree, out.mendelian, out.genotyped);
    // One known parent anywhere in the pedigree is enough to make this true.
    const bool with_pedigree = std::any_of(pedigree.begin(), pedigree.end(), [](const pedigree_entry& e) {
        return e.parent_1.has_value() || e.parent_2.has_value();
    });
    out.genomic = blend_genomic(genotypes, out.genotype_rows, a22, with_pedigree);
    auto blended_inverse = inverse_of(out.genomic.blended);
    auto a22_inverse = inverse_of(a22);
    if (!blended_inverse || !a22_inverse)
        return error{"data", "the relationship matrix of the genotyped lines is singular (duplicate lines?)"};
    out.blended_inverse = std::move(*blended_inverse);
    // H⁻¹ equals A⁻¹ plus this difference on the genotyped lines. Keeping it apart lets A⁻¹ stay
    // sparse, with only this block dense.
    out.correction = out.blended_inverse - *a22_inverse;
    return out;
}

// Reduces the records to weights per group and per individual, the right-hand side [XᵀNy; ZᵀNy]
// and the sum yᵀNy. None of these depends on λ, so solve and reml_deviance can reuse them for any
// λ.
mixed_model_equations::mixed_model_equations(const single_step_relationships& relationships,
                                             const trait_records& records)
    : m_relationships(relationships), m_records(records) {
    const auto n = static_cast<Eigen::Index>(relationships.pedigree.size());
    // Records without parts all fall into group 0 with share 1, so the equations then have a
    // single common mean.
    const auto parts_of = [&](std::size_t i) {
        return records.parts.empty() ? std::vector<group_part>{{0, 1.0, records.value[i]}} : records.parts[i];
    };
    // Groups numbered as the records use them; only those with records enter the equations.
    std::map<std::uint32_t, Eigen::Index> used;
    for (std::size_t i = 0; i < records.size(); ++i)
        for (const group_part& part : parts_of(i)) used.emplace(part.group, 0);
    // The map is sorted, so m_group_number ascends and its last entry is the highest number, which
    // solve relies on. Records in groups 7, 2 and 7 give the numbers {2, 7} with equation indexes
    // 0 and 1.
    for (auto& [number, index] : used) {
        index = static_cast<Eigen::Index>(m_group_number.size());
        m_group_number.push_back(number);
    }
    const auto p = static_cast<Eigen::Index>(m_group_number.size());
    m_group_weight = Eigen::VectorXd::Zero(p);
    m_record_weight = Eigen::VectorXd::Zero(n);
    m_rhs = Eigen::VectorXd::Zero(p + n);
    std::vector<std::vector<std::pair<Eigen::Index, double>>> shares(relationships.pedigree.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto k = static_cast<Eigen::Index>(records.individual[i]);
        // The record's weight is added once here but split by share below, so its shares must sum
        // to 1 for both sides to agree. Later products multiply this summed weight by every stored
        // share of the individual, which matches the per-record sums only if an individual has one
        // record.
        m_record_weight(k) += records.weight[i];
        for (const group_part& part : parts_of(i)) {
            const Eigen::Index g = used.at(part.group);
            // A record of weight 4 with a part of share 0.25 and value 8 gives w = 1: the group
            // weight grows by 1, both right-hand sides by 8 and the weighted square by 64.
            const double w = records.weight[i] * part.share;
            m_group_weight(g) += w;
            m_rhs(g) += w * part.value;
            m_rhs(p + k) += w * part.value;
            m_weighted_square += w * part.value * part.value;
            // Counts parts, not records, since each part is its own observation in the degrees of
            // freedom of reml_deviance.
            ++m_rows;
            shares[records.individual[i]].emplace_back(g, part.share);
        }
    }
    // Flattens the shares into one array with n + 1 offsets. Individuals with 2, 0 and 1 shares
    // give the offsets 0, 2, 2, 3, so one without records has an empty range.
    m_share_begin.reserve(shares.size() + 1);
    for (const auto& at : shares) {
        m_share_begin.push_back(m_shares.size());
        m_shares.insert(m_shares.end(), at.begin(), at.end());
    }
    m_share_begin.push_back(m_shares.size());
    m_genotyped_slot.assign(relationships.pedigree.size(), -1);
    for (std::size_t s = 0; s < relationships.genotyped.size(); ++s)
        m_genotyped_slot[relationships.genotyped[s]] = static_cast<std::int32_t>(s);
}

// Computes y = C x without forming C: the sparse A⁻¹ product, then the dense correction on the
// genotyped lines, then the records. x and y must be different vectors, because y is resized and
// written while x is still being read.
void mixed_model_equations::apply(double lambda, const Eigen::VectorXd& x, Eigen::VectorXd& y) const {
    const auto n = static_cast<Eigen::Index>(m_relationships.pedigree.size());
    const Eigen::Index p = groups();
    const auto& genotyped = m_relationships.genotyped;
    const auto u = x.tail(n);
    y.resize(p + n);
    y.tail(n).noalias() = lambda * (m_relationships.a_inverse * u);
    // Gathers the genotyped entries of u into slot order, multiplies by the dense correction, and
    // adds the result back at their pedigree positions.
    Eigen::VectorXd block(static_cast<Eigen::Index>(genotyped.size()));
    for (std::size_t s = 0; s < genotyped.size(); ++s) block(static_cast<Eigen::Index>(s)) = u(genotyped[s]);
    const Eigen::VectorXd corrected = lambda * (m_relationships.correction * block);
    for (std::size_t s = 0; s < genotyped.size(); ++s)
        y(p + genotyped[s]) += corrected(static_cast<Eigen::Index>(s));
    y.head(p) = m_group_weight.cwiseProduct(x.head(p));
    for (Eigen::Index k = 0; k < n; ++k) {
        const double w = m_record_weight(k);
        // Adds what the records link between a line and its groups. With w = 2, share 1, u = 3 and
        // a level of 5, the line's row gains 2 × (3 + 5) = 16 and the group's row 2 × 3 = 6; the
        // group's own diagonal part is already in y.
        for (const auto& [g, share] : shares_at(k)) {
            y(p + k) += w * share * (u(k) + x(g));
            y(g) += w * share * u(k);
        }
    }
}

// Preconditioned conjugate gradients on C x = rhs, where C enters only through apply. It stops
// once the residual norm is at most `tolerance` times the norm of the right-hand side. Running out
// of iterations still returns the last x, with `converged` false.
mme_solution mixed_model_equations::solve(double lambda, const mme_solution* start, double tolerance,
                                          std::size_t max_iterations) const {
    const auto n = static_cast<Eigen::Index>(m_relationships.pedigree.size());
    const Eigen::Index p = groups();
    const auto& genotyped = m_relationships.genotyped;
    const auto& a_inverse = m_relationships.a_inverse;
    const auto m = static_cast<Eigen::Index>(genotyped.size());

    // Block-diagonal preconditioner.
    Eigen::VectorXd diagonal(p + n);
    diagonal.head(p) = m_group_weight;
    for (Eigen::Index k = 0; k < n; ++k)
        diagonal(p + k) = m_record_weight(k) + lambda * a_inverse.coeff(k, k);
    const Eigen::MatrixXd block = genotyped_block(m_relationships, m_genotyped_slot, m_record_weight, lambda);
    const Eigen::LLT<Eigen::MatrixXd> block_factor(block);
    // A block that is not positive definite (a non-finite or negative λ, a broken relationship matrix)
    // has no Cholesky factor; its diagonal still preconditions, and the caller hears of it.
    const bool factorised = block_factor.info() == Eigen::Success;
    // Runs only when the factorisation failed. It replaces the genotyped lines' diagonal with that
    // of the full block, which includes the genomic correction that the loop above leaves out.
    for (Eigen::Index s = 0; s < m && !factorised; ++s) diagonal(p + genotyped[s]) = block(s, s);
    auto precondition = [&](const Eigen::VectorXd& r, Eigen::VectorXd& z) {
        // Divides everything by the diagonal first; when the block has a factor, the genotyped
        // entries are then overwritten by its exact solve.
        z = r.cwiseQuotient(diagonal);
        if (!factorised) return;
        Eigen::VectorXd part(m);
        for (Eigen::Index s = 0; s < m; ++s) part(s) = r(p + genotyped[s]);
        part = block_factor.solve(part);
        for (Eigen::Index s = 0; s < m; ++s) z(p + genotyped[s]) = part(s);
    };

    Eigen::VectorXd x = starting_point(start, m_group_number, n);
    Eigen::VectorXd r;
    apply(lambda, x, r);
    r = m_rhs - r;
    const double target = tolerance * m_rhs.norm();
    Eigen::VectorXd z;
    precondition(r, z);
    Eigen::VectorXd direction = z;
    double rz = r.dot(z);
    Eigen::VectorXd q;
    mme_solution out;
    out.preconditioner_factorised = factorised;
    for (; out.iterations < max_iterations; ++out.iterations) {
        // Tested before the step, so a start that is already good enough costs no iteration, and a
        // zero residual never reaches the division for alpha.
        if (r.norm() <= target) {
            out.converged = true;
            break;
        }
        apply(lambda, direction, q);
        const double alpha = rz / direction.dot(q);
        x += alpha * direction;
        r -= alpha * q;
        precondition(r, z);
        const double next = r.dot(z);
        // The ratio of the new to the old r·z keeps this direction conjugate to the previous ones.
        // rz must therefore be updated only after this line.
        direction = z + (next / rz) * direction;
        rz = next;
    }
    // The loop tests only at its top, so the residual left by the last allowed step still has to
    // be checked here.
    if (!out.converged && r.norm() <= target) out.converged = true;
    const double rhs_norm = m_rhs.norm();
    // Uses the residual updated step by step, not a fresh rhs − C x. With a zero right-hand side
    // the absolute norm is given, to avoid dividing by zero.
    out.relative_residual = rhs_norm > 0.0 ? r.norm() / rhs_norm : r.norm();
    // An infinite right-hand side makes the target infinite, and the comparison above could then
    // pass; a non-finite ratio withdraws that.
    if (!std::isfinite(out.relative_residual)) out.converged = false;
    const std::uint32_t highest = m_group_number.empty() ? 0 : m_group_number.back();
    // Levels are indexed by the records' own group numbers. With groups 2 and 7 the vector has 8
    // entries, and all but those two stay NaN.
    out.level.assign(highest + 1, std::numeric_limits<double>::quiet_NaN());
    for (Eigen::Index g = 0; g < p; ++g) out.level[m_group_number[g]] = x(g);
    out.mean = m_group_weight.dot(x.head(p)) / m_group_weight.sum();
    out.u = x.tail(n);
    return out;
}

// Prepares everything in the deviance that does not depend on λ. Ungenotyped lines form a sparse
// block to be eliminated; groups and genotyped lines form the dense rest. Data and prior parts
// stay separate so that each λ only needs data + λ prior.
void mixed_model_equations::build_schur_parts() const {
    const auto n = static_cast<Eigen::Index>(m_relationships.pedigree.size());
    const Eigen::Index p = groups();
    const auto m = static_cast<Eigen::Index>(m_relationships.genotyped.size());
    const auto& a_inverse = m_relationships.a_inverse;
    schur_parts& parts = m_schur.emplace();
    parts.sparse_index.assign(m_relationships.pedigree.size(), -1);
    Eigen::Index sparse_count = 0;
    for (Eigen::Index k = 0; k < n; ++k)
        if (m_genotyped_slot[k] < 0) parts.sparse_index[k] = static_cast<std::int32_t>(sparse_count++);
    // Dense columns: the groups, then the genotyped lines in slot order.
    const auto dense_of = [&](Eigen::Index k) { return p + m_genotyped_slot[k]; };

    paired_pattern sparse;
    paired_pattern coupling;
    split_prior(a_inverse, parts.sparse_index, dense_of, sparse, coupling, parts.dense_prior);
    parts.sparse_rhs = Eigen::VectorXd::Zero(sparse_count);
    parts.dense_rhs = Eigen::VectorXd::Zero(p + m);
    parts.dense_rhs.head(p) = m_rhs.head(p);
    for (Eigen::Index g = 0; g < p; ++g) parts.dense_data.emplace_back(g, g, m_group_weight(g));
    for (Eigen::Index k = 0; k < n; ++k) {
        const std::int32_t c = parts.sparse_index[k];
        const double w = m_record_weight(k);
        const auto shares = shares_at(k);
        if (c >= 0) {
            parts.sparse_rhs(c) = m_rhs(p + k);
            // Entered even when the weight is zero, so each ungenotyped line has its diagonal in
            // the pattern.
            sparse.add(c, c, w, 0.0);
            for (const auto& [g, share] : shares) coupling.add(c, g, w * share, 0.0);
            continue;
        }
        parts.dense_rhs(dense_of(k)) = m_rhs(p + k);
        if (shares.empty()) continue;
        parts.dense_data.emplace_back(dense_of(k), dense_of(k), w);
        // Both mirror entries are stored because the dense matrix is filled as a full symmetric
        // one, unlike the coupling block above, which holds one side only.
        for (const auto& [g, share] : shares) {
            parts.dense_data.emplace_back(g, dense_of(k), w * share);
            parts.dense_data.emplace_back(dense_of(k), g, w * share);
        }
    }
    sparse.assemble(sparse_count, sparse_count, parts.sparse_data, parts.sparse_prior);
    coupling.assemble(sparse_count, p + m, parts.coupling_data, parts.coupling_prior);
    // nonZeros counts stored entries, zeros included, so columns linked only through the pedigree
    // are found in the data part too, and the list holds for any λ. A column left out has no
    // coupling and would reduce nothing.
    for (Eigen::Index column = 0; column < p + m; ++column)
        if (parts.coupling_data.col(column).nonZeros() > 0) parts.coupled_columns.push_back(column);
    // When every line is genotyped there is nothing to eliminate; `factor` stays empty and
    // reml_deviance goes straight to the dense part.
    if (sparse_count > 0) {
        parts.factor.emplace();
        parts.factor->analyzePattern(parts.sparse_data + parts.sparse_prior);
    }
}

// Gets log|C| and rhsᵀC⁻¹rhs by eliminating the sparse block and factorising what remains. The
// first call builds the shared parts and every call refactorises `factor`, so calls on one object
// must not overlap. Where no value can be formed, the deviance stays infinite.
mixed_model_equations::deviance_value mixed_model_equations::reml_deviance(double lambda) const {
    if (!m_schur) build_schur_parts();
    schur_parts& parts = *m_schur;
    const Eigen::Index p = groups();
    const auto m = static_cast<Eigen::Index>(m_relationships.genotyped.size());
    deviance_value out;
    out.deviance = std::numeric_limits<double>::infinity();

    // Schur complement of the sparse block: S = C_dd − C_sdᵀ C_ss⁻¹ C_sd, built column panel by panel.
    Eigen::MatrixXd schur = Eigen::MatrixXd::Zero(p + m, p + m);
    // This assignment overwrites the corner, so it must come before the prior and data entries are
    // added.
    schur.bottomRightCorner(m, m) = lambda * m_relationships.correction;
    for (const auto& entry : parts.dense_prior) schur(entry.row(), entry.col()) += lambda * entry.value();
    for (const auto& entry : parts.dense_data) schur(entry.row(), entry.col()) += entry.value();
    double log_determinant = 0.0;
    double explained = 0.0;  // rhsᵀ C⁻¹ rhs = solutionᵀ rhs
    Eigen::VectorXd reduced_rhs = parts.dense_rhs;
    if (parts.factor) {
        const Eigen::SparseMatrix<double> sparse_block = parts.sparse_data + lambda * parts.sparse_prior;
        parts.factor->factorize(sparse_block);
        // An LDLᵀ factorisation can succeed on a matrix that is not positive definite, so the
        // pivots are checked as well; a pivot of zero or less would have no usable logarithm.
        if (parts.factor->info() != Eigen::Success || (parts.factor->vectorD().array() <= 0.0).any())
            return out;
        // L has ones on its diagonal, so the determinant is the product of D: pivots 2 and 8 add
        // log 16.
        log_determinant += parts.factor->vectorD().array().log().sum();
        const Eigen::SparseMatrix<double> coupling = parts.coupling_data + lambda * parts.coupling_prior;
        const Eigen::SparseMatrix<double> coupling_t = coupling.transpose();
        constexpr std::size_t panel = 64;
        for (std::size_t first = 0; first < parts.coupled_columns.size(); first += panel) {
            // Solving in panels keeps the dense work matrices at no more than 64 columns. With 150
            // coupled columns the panels hold 64, 64 and 22.
            const std::size_t count = std::min(panel, parts.coupled_columns.size() - first);
            Eigen::MatrixXd columns =
                Eigen::MatrixXd::Zero(coupling.rows(), static_cast<Eigen::Index>(count));
            for (std::size_t j = 0; j < count; ++j)
                columns.col(static_cast<Eigen::Index>(j)) = coupling.col(parts.coupled_columns[first + j]);
            const Eigen::MatrixXd solved = parts.factor->solve(columns);
            const Eigen::MatrixXd reduction = coupling_t * solved;
            for (std::size_t j = 0; j < count; ++j)
                schur.col(parts.coupled_columns[first + j]) -= reduction.col(static_cast<Eigen::Index>(j));
        }
        const Eigen::VectorXd sparse_solved = parts.factor->solve(parts.sparse_rhs);
        explained += parts.sparse_rhs.dot(sparse_solved);
        // Takes the eliminated lines' share out of the dense right-hand side. The explained sum is
        // then the sparse quadratic form plus the one from this reduced side.
        reduced_rhs -= coupling_t * sparse_solved;
    }
    // Factorising through a Ref works in place, so `schur` holds the factor from here on and no
    // longer the complement.
    const Eigen::LLT<Eigen::Ref<Eigen::MatrixXd>> dense_factor(schur);
    if (dense_factor.info() != Eigen::Success) return out;
    // The determinant is the squared product of the factor's diagonal, hence the 2.
    log_determinant += 2.0 * dense_factor.matrixLLT().diagonal().array().log().sum();
    explained += reduced_rhs.dot(dense_factor.solve(reduced_rhs));

    const auto n = static_cast<double>(m_relationships.pedigree.size());
    // One degree is lost per group: 120 parts in 5 groups leave 115, and a residual of 230 then
    // gives a variance of 2.
    const double degrees = static_cast<double>(m_rows) - static_cast<double>(p);
    const double residual = m_weighted_square - explained;
    // Set before the check below, so it may be filled, or even non-finite, while the deviance is
    // still infinite; look at the deviance first.
    out.residual_variance = residual / degrees;
    // A residual within rounding of yᵀNy's own size is none: records that are all equal, or fitted exactly.
    if (degrees <= 0.0 || !(residual > 1e-10 * m_weighted_square)) return out;
    // The −n log λ comes from the determinant of the prior variance H/λ. Terms that do not change
    // with λ, such as log|H|, are left out, so values compare only between λs on the same records
    // and relationships.
    out.deviance = degrees * std::log(out.residual_variance) - n * std::log(lambda) + log_determinant;
    return out;
}

}  // namespace tandura::train
