// Pool-wide progeny variances: per-line running sums, then one cross product per chromosome.
#include "pool_spread.hpp"

#include <algorithm>

#include "cross_products.hpp"
#include "parallel.hpp"

namespace tandura::engine::model {
namespace {

// Fills the upper triangle of an n × n table with the progeny variance of each pair of lines,
// working through the genome one chromosome at a time. Groups of lines run in parallel through
// group_sums, which leaves their sparse deviations and running sums in a shared line_terms and
// adds to their diagonal terms. The cross products of the pairs then accumulate in the output, and
// the last loop combines them with the diagonal terms and scales the result. Deviations and
// running sums are overwritten at the next chromosome, so their products must be added before it
// starts.
constexpr std::size_t lanes = linkage_kernel::apply_lanes;

// Per line: its deviations from the common dosages on the current chromosome (sparse), its running sums y
// there, and its diagonal term q summed over the chromosomes so far.
struct line_terms {
    std::vector<double> q;
    std::vector<std::vector<std::uint32_t>> z_index;
    std::vector<std::vector<float>> z_value;
    std::vector<float> y;
};

// One group of `lanes` lines on markers [first, last): their deviations, running sums and diagonal terms.
void group_sums(const prediction_model& model, std::span<const double> effects,
                std::span<const std::uint32_t> lines, std::size_t first, std::size_t last, std::size_t group,
                line_terms& terms) {
    const std::span<const std::uint8_t> common = model.common_dosages();
    const std::size_t length = last - first;
    // Groups cover disjoint lines, so parallel calls write to separate slots of terms and need no
    // lock.
    const std::size_t first_line = group * lanes;
    const std::size_t count = std::min(lanes, lines.size() - first_line);
    // Both buffers interleave the group: slot b of a marker's block belongs to line first_line +
    // b. In a short last group the spare lanes stay zero.
    std::vector<double> w(length * lanes, 0.0);
    std::vector<double> yi(length * lanes);
    for (std::size_t b = 0; b < count; ++b) {
        const std::size_t i = first_line + b;
        const std::span<const std::uint8_t> row = model.packed_row(model.genotype_row(lines[i]));
        terms.z_index[i].clear();
        terms.z_value[i].clear();
        for (std::size_t j = first; j < last; ++j) {
            // Four markers share a byte, two bits each: marker 6 is in byte 1, shifted down by 4.
            const int dosage = (row[j / 4] >> (2 * (j % 4))) & 3;
            if (dosage == common[j]) continue;
            const double z = 0.5 * (dosage - common[j]);  // ±0.5 or ±1: exact in single precision
            terms.z_index[i].push_back(static_cast<std::uint32_t>(j - first));
            terms.z_value[i].push_back(static_cast<float>(z));
            // The first of M's two factors β; the second comes in when yi is read back.
            w[(j - first) * lanes + b] = effects[j] * z;
        }
    }
    model.linkage().apply(w, yi, first, last);
    for (std::size_t b = 0; b < count; ++b) {
        const std::size_t i = first_line + b;
        for (std::size_t k = 0; k < length; ++k)
            terms.y[i * length + k] = static_cast<float>(effects[first + k] * yi[k * lanes + b]);
        double qi = 0.0;
        for (std::size_t e = 0; e < terms.z_index[i].size(); ++e) {
            const std::size_t k = terms.z_index[i][e];
            // Taken from the double-precision yi, not from the rounded y, so q does not pick up
            // single-precision error.
            qi += terms.z_value[i][e] * effects[first + k] * yi[k * lanes + b];
        }
        terms.q[i] += qi;
    }
}

}  // namespace

void pool_progeny_variances(const prediction_model& model, std::size_t t,
                            std::span<const std::uint32_t> lines, std::vector<double>& out) {
    pool_progeny_variances(model, model.trait_effects(t), lines, out);
}

void pool_progeny_variances(const prediction_model& model, const effect_vector& vector,
                            std::span<const std::uint32_t> lines, std::vector<double>& out) {
    const std::size_t n = lines.size();
    out.assign(n * n, 0.0);
    if (n < 2) return;
    line_terms terms{std::vector<double>(n, 0.0),
                     std::vector<std::vector<std::uint32_t>>(n),
                     std::vector<std::vector<float>>(n),
                     {}};
    for (const auto& chromosome : model.linkage().chromosomes()) {
        const std::size_t first = chromosome.first;
        const std::size_t last = chromosome.second;
        const std::size_t length = last - first;
        // Old contents need no clearing, because group_sums writes all `length` values of each
        // line.
        terms.y.resize(n * length);
        parallel_for((n + lanes - 1) / lanes, [&](std::size_t group) {
            group_sums(model, vector.effects, lines, first, last, group, terms);
        });
        // These rows point into the deviation vectors, which may reallocate while they are filled,
        // so they are built after the parallel pass.
        std::vector<sparse_row> rows(n);
        for (std::size_t i = 0; i < n; ++i)
            rows[i] = {terms.z_index[i].data(), terms.z_value[i].data(), terms.z_index[i].size()};
        add_upper_sparse_products(rows, terms.y, length, out);
    }
    const double scale = vector.variance_scale;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            double& cell = out[i * n + j];
            // The cell holds z_Aᵀ y_B until here. Terms of 0.5 and 0.75 with a cell of 0.25 give
            // 0.75 before scaling; the floor catches rounding that dips below zero.
            cell = scale * std::max(0.0, terms.q[i] + terms.q[j] - 2.0 * cell);
        }
    }
}

}  // namespace tandura::engine::model
