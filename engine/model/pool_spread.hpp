// Progeny variances of every pair of a set of lines, for one trait, from one dense product.
//
// With z = (dosage − the marker's most common dosage) / 2 and M = diag(β) K diag(β) (K the linkage kernel),
// the progeny variance of a pair is σ²(A,B) = (z_A − z_B)ᵀ M (z_A − z_B) = q_A + q_B − 2 z_Aᵀ y_B, where
// y = M z comes from the running sums (O(markers) per line) and q = zᵀ y. Measuring from the common dosage
// keeps q small next to σ², so little cancels, and leaves z mostly zero; the cross terms z_Aᵀ y_B of all
// pairs are one sparse single-precision product per chromosome (cross_products), summed in double.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "prediction_model.hpp"

namespace tandura::engine::model {

// `lines`: genotyped lines in increasing order (so each pair's product is computed the same way round in any
// set). Fills out[i * n + j] for i < j with σ²(lines[i], lines[j]), the trait's spread scale applied.
void pool_progeny_variances(const prediction_model& model, std::size_t t,
                            std::span<const std::uint32_t> lines, std::vector<double>& out);
// The same for any marker effects (an index of traits), their variance scale applied.
void pool_progeny_variances(const prediction_model& model, const effect_vector& vector,
                            std::span<const std::uint32_t> lines, std::vector<double>& out);

}  // namespace tandura::engine::model
