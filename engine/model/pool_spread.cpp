// Pool-wide progeny variances: per-line running sums, then one cross product per chromosome.
#include "pool_spread.hpp"

#include <algorithm>

#include "cross_products.hpp"
#include "parallel.hpp"

namespace tandura::engine::model {

void pool_progeny_variances(const prediction_model& model, trait t, std::span<const std::uint32_t> lines,
                            std::vector<double>& out) {
    const std::size_t n = lines.size();
    out.assign(n * n, 0.0);
    if (n < 2) return;
    const std::span<const double> effects = model.marker_effects(t);
    const std::span<const std::uint8_t> common = model.common_dosages();
    const linkage_kernel& linkage = model.linkage();
    std::vector<double> q(n, 0.0);
    std::vector<std::vector<std::uint32_t>> z_index(n);
    std::vector<std::vector<float>> z_value(n);
    std::vector<float> y;
    for (const auto& [first, last] : linkage.chromosomes()) {
        const std::size_t length = last - first;
        y.resize(n * length);
        constexpr std::size_t lanes = linkage_kernel::apply_lanes;
        parallel_for((n + lanes - 1) / lanes, [&](std::size_t group) {
            const std::size_t first_line = group * lanes;
            const std::size_t count = std::min(lanes, n - first_line);
            std::vector<double> w(length * lanes, 0.0);
            std::vector<double> yi(length * lanes);
            for (std::size_t b = 0; b < count; ++b) {
                const std::size_t i = first_line + b;
                const std::span<const std::uint8_t> row = model.packed_row(model.genotype_row(lines[i]));
                z_index[i].clear();
                z_value[i].clear();
                for (std::size_t j = first; j < last; ++j) {
                    const int dosage = (row[j / 4] >> (2 * (j % 4))) & 3;
                    if (dosage == common[j]) continue;
                    const double z = 0.5 * (dosage - common[j]);  // ±0.5 or ±1: exact in single precision
                    z_index[i].push_back(static_cast<std::uint32_t>(j - first));
                    z_value[i].push_back(static_cast<float>(z));
                    w[(j - first) * lanes + b] = effects[j] * z;
                }
            }
            linkage.apply(w, yi, first, last);
            for (std::size_t b = 0; b < count; ++b) {
                const std::size_t i = first_line + b;
                for (std::size_t k = 0; k < length; ++k)
                    y[i * length + k] = static_cast<float>(effects[first + k] * yi[k * lanes + b]);
                double qi = 0.0;
                for (std::size_t e = 0; e < z_index[i].size(); ++e) {
                    const std::size_t k = z_index[i][e];
                    qi += z_value[i][e] * effects[first + k] * yi[k * lanes + b];
                }
                q[i] += qi;
            }
        });
        std::vector<sparse_row> rows(n);
        for (std::size_t i = 0; i < n; ++i)
            rows[i] = {z_index[i].data(), z_value[i].data(), z_index[i].size()};
        add_upper_sparse_products(rows, y, length, out);
    }
    const double scale = model.scale(t).spread_scale;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            double& cell = out[i * n + j];
            cell = scale * std::max(0.0, q[i] + q[j] - 2.0 * cell);
        }
    }
}

}  // namespace tandura::engine::model
