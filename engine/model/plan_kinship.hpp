// Genomic kinship between lines, for crossing plans: VanRaden's relationship halved, with allele frequencies
// from every genotyped line of the bundle, so two lines' kinship is the same in any pool.
//
//     K_ij = Σ_m (x_im − 2p_m)(x_jm − 2p_m) / (4 Σ_m p_m (1 − p_m))
//
// x the dosage (0, 1, 2) and p_m the frequency of the counted allele over the bundle's genotyped lines. An
// inbred line's kinship with itself is then about 1, two unrelated lines' about 0 (it may be negative: less
// alike than two lines drawn at random). Expanded, K_ij = (x_i·x_j − a_i − a_j + b) / (4 Σ p(1 − p)) with
// a_i = 2 Σ_m p_m x_im and b = 4 Σ_m p_m²: the products of dosages are integers, exact in single precision.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "prediction_model.hpp"

namespace tandura::engine::model {

class genomic_kinship {
public:
    explicit genomic_kinship(const prediction_model& model);

    // K among `lines` (genotyped), row-major m × m.
    [[nodiscard]] std::vector<double> among(std::span<const std::uint32_t> lines) const;
    // (K c)_i for each of `lines` and each c of `weights` (each the weights of the `support` lines):
    // out[c][i].
    [[nodiscard]] std::vector<std::vector<double>> weighted(
        std::span<const std::uint32_t> lines, std::span<const std::uint32_t> support,
        const std::vector<std::vector<double>>& weights) const;

private:
    void dosages(std::uint32_t line, float* out) const;
    [[nodiscard]] double offset(std::uint32_t line) const;  // a_i

    const prediction_model* m_model;
    std::vector<double> m_frequency;  // p_m
    double m_square_sum = 0.0;        // b
    double m_scale = 1.0;             // 1 / (4 Σ p(1 − p))
};

}  // namespace tandura::engine::model
