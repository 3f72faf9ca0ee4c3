// The genomic relationship matrix of the genotyped lines, put on the pedigree's scale and blended with it.
//
// G = Z Zᵀ / k with Z the dosages centred by twice the allele frequency and k = 2 Σ p(1 − p) (VanRaden's
// first method). G counts relationships from the genotyped lines' own allele frequencies while A counts them
// from the pedigree's founders, so G is shifted and stretched, G* = α + βG, until its mean diagonal and its
// mean match those of A22. The blend 0.95 G* + 0.05 A22 keeps it invertible and gives some weight to the
// pedigree. Without recorded parents A22 is only the founders' identity, which would pass for residual and
// pull λ down, so G* stands alone there, with a ridge of a thousandth of its diagonal for duplicates.
#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Dense>

#include "genotype_file.hpp"

namespace tandura::train {

inline constexpr double genomic_weight = 0.95;
inline constexpr double no_pedigree_ridge = 0.001;

struct genomic_relationship {
    Eigen::MatrixXd blended;         // w G* + (1 − w) A22, genotyped lines in `rows` order
    double weight = genomic_weight;  // w: 1 without a pedigree
    std::vector<double> frequency;   // per marker, of the alternate allele among the genotyped lines
    double scale = 0.0;              // k = 2 Σ p(1 − p)
    double shift = 0.0;              // α
    double stretch = 1.0;            // β
};

// `rows`: the genotype rows of the lines in the order of `a22`.
[[nodiscard]] genomic_relationship blend_genomic(const tools::genotype_matrix& genotypes,
                                                 const std::vector<std::uint32_t>& rows,
                                                 const Eigen::MatrixXd& a22, bool with_pedigree = true);

// Marker effects per dosage unit behind genotyped values u_g: β = (w · stretch / k) Zᵀ G_w⁻¹ u_g, the
// genomic share of the blended relationship written back on the markers.
[[nodiscard]] std::vector<double> back_solve_markers(const tools::genotype_matrix& genotypes,
                                                     const std::vector<std::uint32_t>& rows,
                                                     const genomic_relationship& genomic,
                                                     const Eigen::VectorXd& g_inverse_u);

}  // namespace tandura::train
