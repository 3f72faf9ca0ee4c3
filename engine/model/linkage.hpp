// Linkage between markers as the progeny kernel sees it, applied by running sums along each chromosome.
//
// The progeny variance of a cross of inbred parents A and B is Σ_jk a_j a_k K(d_jk) over pairs of markers on
// the same chromosome, a_j = β_j (x_Aj − x_Bj) / 2, d the Haldane distance in Morgans. Written as a sum of
// exponentials K(d) = Σ_l c_l e^(−θ_l d), each term is a running sum along the chromosome, so the double sum
// costs O(markers × terms) instead of O(markers²):
//   - doubled haploids: K = 1 − 2c = e^(−2d), one term, exact;
//   - recombinant inbred lines at F∞: K = (1 − 2c)/(1 + 2c) = Σ_k 2^(−k) e^(−2kd). The first 8 terms are kept
//     as they are; the rest of the series, Σ_(k>8) 2^(−k) e^(−2kd), is replaced by an 8-node Gauss rule of
//     the measure Σ_(k>8) 2^(−k) δ(θ − 2k), which matches it within 1e-12 at every distance. Its weights are
//     positive, so the kernel stays positive semi-definite and no variance comes out negative;
//   - plants of generation F_k of single-seed descent, partly heterozygous: the same series cut after k − 1
//     terms, K = Σ_(m<k) 2^(−m) e^(−2md) = (1 − 2c)/(1 + 2c) · (1 − ((1 − 2c)/2)^(k−1)), exact.
// A marker's own term (d = 0 with itself) is added exactly: K(0) = 1, or 1 − 2^(1−k) at F_k (its dosage
// variance, (1 + F)/2 with the inbreeding coefficient F of generation k).
//
// For a pair, only markers where the parents differ count. Those running sums are kept scaled,
// Σ_(i<j) a_i e^(−θ(p_j − p_i)) = e^(−θ p_j) Σ_(i<j) a_i e^(θ p_i) with positions measured from an anchor, so
// a marker where the parents agree costs nothing; anchors are placed every few Morgans so that no factor
// leaves e^(±300). Applying K to a whole vector uses the plain recurrence (times e^(−θ Δp) per marker).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "model_inputs.hpp"

namespace tandura::engine::model {

// The non-zero entries of `width` (1 to linkage_kernel::max_width) marker vectors that share them, one per
// trait, by increasing marker.
struct sparse_markers {
    std::size_t width = 1;
    std::vector<std::uint32_t> index;
    std::vector<double> value;  // index.size() × width, marker-major
};

class linkage_kernel {
public:
    // Refuses maps that are not sorted by chromosome then position, or hold non-finite positions.
    static result<linkage_kernel> build(const marker_map& map);

    // The most vectors one sparse_markers entry may carry.
    static constexpr std::size_t max_width = 4;

    [[nodiscard]] std::size_t marker_count() const noexcept { return m_marker_count; }
    [[nodiscard]] std::size_t term_count() const noexcept { return m_weights.size(); }
    // Marker ranges [first, last) of the chromosomes, in map order.
    [[nodiscard]] const std::vector<std::pair<std::size_t, std::size_t>>& chromosomes() const noexcept {
        return m_chromosomes;
    }

    // Σ_jk a_j a_k K(d_jk).
    [[nodiscard]] double quadratic_form(std::span<const double> a) const;
    // The forms of every vector of every entry: out[v * width + c]. Chromosome by chromosome, so each
    // chromosome's tables are read from cache for the whole batch.
    void quadratic_forms(std::span<const sparse_markers> vectors, std::span<double> out) const;
    // out = K w for `apply_lanes` vectors at once, interleaved by marker (w[(j − first) * apply_lanes + b]),
    // on the markers [first, last), which must be whole chromosomes.
    static constexpr std::size_t apply_lanes = 8;
    void apply(std::span<const double> w, std::span<double> out, std::size_t first, std::size_t last) const;

    // K at distance `morgans` by its closed form, for checks; `generation` as in marker_map.
    [[nodiscard]] static double exact(progeny_kernel kernel, double morgans,
                                      std::uint8_t generation = fully_inbred) noexcept;

private:
    linkage_kernel() = default;

    std::size_t m_marker_count = 0;
    double m_self = 1.0;            // K(0): a marker with itself
    std::vector<double> m_weights;  // c_l
    std::vector<double> m_rates;    // θ_l, per Morgan
    // Marker-major tables (entry j * terms + l): e^(−θ_l Δp) back to the previous marker (0 at a chromosome's
    // first marker, which restarts every sum), e^(−θ_l (p_j − anchor)) and e^(θ_l (p_j − anchor)).
    std::vector<double> m_step;
    std::vector<double> m_decay;
    std::vector<double> m_growth;
    std::vector<std::uint32_t> m_section;  // per marker: the anchor section it belongs to
    // Per section, e^(−θ_l (anchor − previous anchor)): carries scaled sums into a section that continues a
    // chromosome.
    std::vector<double> m_carry;
    std::vector<std::pair<std::size_t, std::size_t>> m_chromosomes;
};

}  // namespace tandura::engine::model
