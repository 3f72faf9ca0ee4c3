// Allele frequencies over the bundle's genotyped lines, and kinship as one product of dosage rows.
#include "plan_kinship.hpp"

#include <Eigen/Core>

#include <algorithm>

#include "parallel.hpp"

namespace tandura::engine::model {
namespace {

// Four dosages share a byte, lowest two bits first: marker 5 sits in byte 1, shifted down by 2.
int dosage_at(std::span<const std::uint8_t> row, std::size_t j) {
    return (row[j / 4] >> (2 * (j % 4))) & 3;
}

}  // namespace

// One pass over the genotyped lines fixes the frequencies and the scale that among and weighted
// share, so both give kinship on the same footing. Only a pointer to the model is kept and its
// packed rows are read again later, so the model must outlive this object.
genomic_kinship::genomic_kinship(const prediction_model& model)
    : m_model(&model), m_frequency(model.marker_count(), 0.0) {
    const std::size_t markers = model.marker_count();
    std::vector<std::uint64_t> counts(markers, 0);
    std::size_t genotyped = 0;
    for (std::uint32_t line = 0; line < model.line_count(); ++line) {
        if (model.state(line) != line_state::genotyped) continue;
        ++genotyped;
        const std::span<const std::uint8_t> row = model.packed_row(model.genotype_row(line));
        for (std::size_t j = 0; j < markers; ++j) counts[j] += static_cast<std::uint64_t>(dosage_at(row, j));
    }
    double spread = 0.0;
    for (std::size_t j = 0; j < markers; ++j) {
        // Each line carries two alleles per marker: dosages 0, 1 and 2 over three lines give 3 / 6
        // = 0.5.
        const double p =
            genotyped == 0 ? 0.0 : static_cast<double>(counts[j]) / (2.0 * static_cast<double>(genotyped));
        m_frequency[j] = p;
        m_square_sum += 4.0 * p * p;
        spread += p * (1.0 - p);
    }
    // With every marker fixed, or no genotyped line, spread is 0; a scale of 0 then makes every
    // kinship 0 instead of dividing by zero.
    m_scale = spread > 0.0 ? 1.0 / (4.0 * spread) : 0.0;
}

// The caller provides room in out for one float per marker.
void genomic_kinship::dosages(std::uint32_t line, float* out) const {
    const std::span<const std::uint8_t> row = m_model->packed_row(m_model->genotype_row(line));
    for (std::size_t j = 0; j < m_frequency.size(); ++j) out[j] = static_cast<float>(dosage_at(row, j));
}

double genomic_kinship::offset(std::uint32_t line) const {
    const std::span<const std::uint8_t> row = m_model->packed_row(m_model->genotype_row(line));
    double sum = 0.0;
    for (std::size_t j = 0; j < m_frequency.size(); ++j) sum += m_frequency[j] * dosage_at(row, j);
    return 2.0 * sum;
}

std::vector<double> genomic_kinship::among(std::span<const std::uint32_t> lines) const {
    using matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const auto m = static_cast<Eigen::Index>(lines.size());
    const auto markers = static_cast<Eigen::Index>(m_frequency.size());
    matrix x(m, markers);
    std::vector<double> a(lines.size());
    // Each task writes only its own row of x and its own a[i], so no locking is needed.
    parallel_for(lines.size(), [&](std::size_t i) {
        dosages(lines[i], x.data() + static_cast<Eigen::Index>(i) * markers);
        a[i] = offset(lines[i]);
    });
    // Row blocks on the worker threads; each entry a sum of integers below 2^24, so exact in floats.
    constexpr Eigen::Index block = 64;
    matrix products(m, m);
    // The block count rounds up: 130 lines make blocks of 64, 64 and 2 rows, each task filling
    // separate rows of products.
    parallel_for(static_cast<std::size_t>((m + block - 1) / block), [&](std::size_t b) {
        const Eigen::Index first = static_cast<Eigen::Index>(b) * block;
        const Eigen::Index rows = std::min(block, m - first);
        products.middleRows(first, rows).noalias() = x.middleRows(first, rows) * x.transpose();
    });
    std::vector<double> kinship(lines.size() * lines.size());
    for (Eigen::Index i = 0; i < m; ++i) {
        for (Eigen::Index j = 0; j < m; ++j) {
            const auto ui = static_cast<std::size_t>(i);
            const auto uj = static_cast<std::size_t>(j);
            // One marker with p = 0.5 and dosages 2 and 0: (0 − 2 − 0 + 1) × 1 = −1, the same as
            // (2 − 1)(0 − 1).
            kinship[ui * lines.size() + uj] =
                m_scale * (static_cast<double>(products(i, j)) - a[ui] - a[uj] + m_square_sum);
        }
    }
    return kinship;
}

std::vector<std::vector<double>> genomic_kinship::weighted(
    std::span<const std::uint32_t> lines, std::span<const std::uint32_t> support,
    const std::vector<std::vector<double>>& weights) const {
    // K c = Z (Zᵀ c) m_scale with Z the centred dosages: one pass over the support, one over the lines, for
    // every c at once.
    const std::size_t markers = m_frequency.size();
    const std::size_t count = weights.size();
    // The weight sets of one marker lie side by side, so the innermost loop over c below reads
    // consecutive values.
    std::vector<double> v(markers * count, 0.0);  // v[j * count + c]
    std::vector<float> row(markers);
    // This pass stays serial because every support line adds into the same v. Each weights[c] must
    // follow the order of support and be at least as long; a line listed twice simply adds both
    // its weights.
    for (std::size_t s = 0; s < support.size(); ++s) {
        dosages(support[s], row.data());
        for (std::size_t c = 0; c < count; ++c) {
            const double w = weights[c][s];
            if (w == 0.0) continue;
            for (std::size_t j = 0; j < markers; ++j) v[j * count + c] += w * (row[j] - 2.0 * m_frequency[j]);
        }
    }
    std::vector<std::vector<double>> out(count, std::vector<double>(lines.size(), 0.0));
    // Batches of 64 lines let own and sums be allocated once per batch rather than once per line;
    // each out[c][i] is written by a single task.
    parallel_for((lines.size() + 63) / 64, [&](std::size_t b) {
        std::vector<float> own(markers);
        std::vector<double> sums(count);
        for (std::size_t i = 64 * b; i < std::min(lines.size(), 64 * b + 64); ++i) {
            dosages(lines[i], own.data());
            // sums is reused across the batch, so the previous line's totals must be cleared
            // first.
            std::fill(sums.begin(), sums.end(), 0.0);
            for (std::size_t j = 0; j < markers; ++j) {
                const double z = own[j] - 2.0 * m_frequency[j];
                if (z == 0.0) continue;
                for (std::size_t c = 0; c < count; ++c) sums[c] += z * v[j * count + c];
            }
            for (std::size_t c = 0; c < count; ++c) out[c][i] = m_scale * sums[c];
        }
    });
    return out;
}

}  // namespace tandura::engine::model
