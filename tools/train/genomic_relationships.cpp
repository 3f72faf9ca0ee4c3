// G in blocks of markers (single precision products, double accumulation), its scaling to A22 and the
// back-solve of marker effects.
#include "genomic_relationships.hpp"

#include <algorithm>

namespace tandura::train {
namespace {

// Bounds the working memory: a block for 1000 lines takes about 8 MB of floats, however many
// markers there are.
constexpr Eigen::Index marker_block = 2048;

// Centred dosages of markers [first, first + count) for the given rows, lines as rows.
Eigen::MatrixXf centred_block(const tools::genotype_matrix& genotypes, const std::vector<std::uint32_t>& rows,
                              const std::vector<double>& frequency, std::size_t first, std::size_t count) {
    Eigen::MatrixXf z(static_cast<Eigen::Index>(rows.size()), static_cast<Eigen::Index>(count));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::uint8_t* dosages = genotypes.dosages.data() + rows[r] * genotypes.marker_count() + first;
        for (std::size_t j = 0; j < count; ++j)
            z(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(j)) =
                static_cast<float>(dosages[j] - 2.0 * frequency[first + j]);
    }
    return z;
}

}  // namespace

genomic_relationship blend_genomic(const tools::genotype_matrix& genotypes,
                                   const std::vector<std::uint32_t>& rows, const Eigen::MatrixXd& a22,
                                   bool with_pedigree) {
    genomic_relationship out;
    out.weight = with_pedigree ? genomic_weight : 1.0;
    const std::size_t markers = genotypes.marker_count();
    const auto m = static_cast<Eigen::Index>(rows.size());
    // Dosages are summed first and then divided by two alleles per line: dosages 0, 1 and 2 in
    // three lines give 3 / 6 = 0.5, which adds 0.5 to the scale. A marker with no variation adds
    // nothing to the scale or to G.
    out.frequency.assign(markers, 0.0);
    for (const std::uint32_t r : rows) {
        const std::uint8_t* dosages = genotypes.dosages.data() + r * markers;
        for (std::size_t j = 0; j < markers; ++j) out.frequency[j] += dosages[j];
    }
    for (double& p : out.frequency) p /= 2.0 * static_cast<double>(rows.size());
    for (const double p : out.frequency) out.scale += 2.0 * p * (1.0 - p);

    Eigen::MatrixXd g = Eigen::MatrixXd::Zero(m, m);
    for (std::size_t first = 0; first < markers; first += marker_block) {
        const std::size_t count = std::min<std::size_t>(marker_block, markers - first);
        const Eigen::MatrixXf z = centred_block(genotypes, rows, out.frequency, first, count);
        Eigen::MatrixXf product = Eigen::MatrixXf::Zero(m, m);
        // Adds z zᵀ to the lower triangle only, about half the work of a full product; the upper
        // one is filled in after the last block.
        product.selfadjointView<Eigen::Lower>().rankUpdate(z);
        g.triangularView<Eigen::Lower>() += product.cast<double>();
    }
    // Mirrors the lower triangle, since the mean below reads every entry.
    g = g.selfadjointView<Eigen::Lower>();
    g /= out.scale;

    const double g_diagonal = g.diagonal().mean();
    const double g_mean = g.mean();
    const double a_diagonal = a22.diagonal().mean();
    const double a_mean = a22.mean();
    // Solves shift + stretch * g = a for the diagonal mean and the overall mean together. With G
    // means of 2 and 0 against A22 means of 1 and 0.2, stretch is 0.8 / 2 = 0.4 and shift is 1 -
    // 0.8 = 0.2.
    out.stretch = (a_diagonal - a_mean) / (g_diagonal - g_mean);
    out.shift = a_diagonal - out.stretch * g_diagonal;
    // Even without a pedigree A22 has set the shift and stretch above; it is only left out of the
    // blend.
    if (!with_pedigree) {
        out.blended = (out.shift + out.stretch * g.array()).matrix();
        out.blended.diagonal().array() += no_pedigree_ridge * a_diagonal;
        return out;
    }
    out.blended = out.weight * (out.shift + out.stretch * g.array()).matrix() + (1.0 - out.weight) * a22;
    return out;
}

// The rows must be those given to blend_genomic, in the same order, because the frequencies come
// from them and g_inverse_u is matched by position.
std::vector<double> back_solve_markers(const tools::genotype_matrix& genotypes,
                                       const std::vector<std::uint32_t>& rows,
                                       const genomic_relationship& genomic,
                                       const Eigen::VectorXd& g_inverse_u) {
    const std::size_t markers = genotypes.marker_count();
    std::vector<double> effects(markers, 0.0);
    // The shift is absent because it adds the same amount to every line, which no marker effect
    // can carry.
    const double factor = genomic.weight * genomic.stretch / genomic.scale;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::uint8_t* dosages = genotypes.dosages.data() + rows[r] * markers;
        const double weight = factor * g_inverse_u(static_cast<Eigen::Index>(r));
        // Works through one line's dosages at a time, so the centred matrix is never stored. A
        // dosage of 2 at frequency 0.25 is centred to 1.5, and a line weight of 0.1 then adds
        // 0.15.
        for (std::size_t j = 0; j < markers; ++j)
            effects[j] += weight * (dosages[j] - 2.0 * genomic.frequency[j]);
    }
    return effects;
}

}  // namespace tandura::train
