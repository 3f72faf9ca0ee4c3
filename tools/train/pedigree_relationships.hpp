// Pedigree relationships among inbred lines: the ordered pedigree, Mendelian sampling variances, the sparse
// inverse A⁻¹ and dense blocks of A.
//
// Every individual is taken as a fully inbred line (a_ii = 2, F = 1): founders are varieties, and each bred
// line was selfed from its F1 to near homozygosity. Writing u_i = ½u_s + ½u_d + m_i, the Mendelian sampling
// variance D_i = a_ii − ¼(a_ss + a_dd + 2a_sd) is then
//     both parents known:  1 − a_sd/2   (a single F1 meiosis plus selfing to fixation)
//     one parent known:    2 − ¼·2 = 1.5 (the unknown parent a base inbred line)
//     none known:          2
// so unlike for outbred animals it depends on the relationship between the two parents. A⁻¹ follows from D by
// Henderson's rules; a_sd comes from tracing both parents' ancestors (Meuwissen and Luo).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include "common/result.hpp"

namespace tandura::train {

inline constexpr std::int32_t unknown_parent = -1;
// Floor for D: a line selected from a fully inbred parent (or from identical parents) would have D = 0.
inline constexpr double minimum_mendelian_variance = 0.02;

struct pedigree_entry {
    std::string id;
    std::optional<std::string> parent_1;
    std::optional<std::string> parent_2;
};

// Individuals in an order where parents precede offspring.
struct ordered_pedigree {
    std::vector<std::string> ids;
    std::vector<std::array<std::int32_t, 2>> parents;  // positions in `ids`, or unknown_parent
    std::unordered_map<std::string, std::uint32_t> position;

    [[nodiscard]] std::size_t size() const noexcept { return ids.size(); }
};

// Parents named but never listed become founders. A line that is its own ancestor is refused, naming it.
[[nodiscard]] result<ordered_pedigree> order_pedigree(const std::vector<pedigree_entry>& entries);

[[nodiscard]] std::vector<double> mendelian_variances(const ordered_pedigree& pedigree);

// A⁻¹, both triangles stored.
[[nodiscard]] Eigen::SparseMatrix<double> inverse_relationship(const ordered_pedigree& pedigree,
                                                               const std::vector<double>& mendelian);

// The block of A among `members` (positions), by A·v = T D Tᵀ v over the whole pedigree, a few columns at a
// time: O(pedigree × members) and no N² storage.
[[nodiscard]] Eigen::MatrixXd relationship_block(const ordered_pedigree& pedigree,
                                                 const std::vector<double>& mendelian,
                                                 const std::vector<std::uint32_t>& members);

}  // namespace tandura::train
