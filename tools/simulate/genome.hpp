// The simulated rice genome: chromosome map, marker and QTL loci, bit-packed haplotypes and meiosis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rng.hpp"

namespace tandura::simulate {

inline constexpr int chromosome_count = 12;
// Physical map: about 4 cM per Mb, the usual figure for rice.
inline constexpr double base_pairs_per_cm = 250'000.0;

struct chromosome_info {
    std::uint8_t number = 0;
    std::uint32_t length_bp = 0;
    double length_cm = 0;
    std::size_t first_locus = 0;  // loci of one chromosome are contiguous
    std::size_t locus_count = 0;
};

// Every simulated locus, markers and hidden QTL alike, in chromosome then position order.
struct genome_layout {
    std::vector<chromosome_info> chromosomes;
    std::vector<std::uint8_t> locus_chromosome;
    std::vector<std::uint32_t> locus_position;
    std::vector<double> locus_cm;
    std::vector<std::uint32_t> marker_loci;  // locus index of each output marker, in output order
    std::vector<std::uint32_t> hidden_loci;  // loci not on the marker panel (where QTL sit)
    std::size_t words = 0;                   // 64-bit words per haplotype

    [[nodiscard]] std::size_t locus_count() const noexcept { return locus_chromosome.size(); }
};

genome_layout make_genome_layout(rng& random, std::size_t marker_count, std::size_t hidden_count);

// A genome is two haplotypes back to back: words [0, w) and [w, 2w); bit set = alternate allele.
using genome = std::vector<std::uint64_t>;

inline bool allele(const std::uint64_t* haplotype, std::size_t locus) noexcept {
    return (haplotype[locus >> 6] >> (locus & 63)) & 1u;
}

inline void set_allele(std::uint64_t* haplotype, std::size_t locus, bool value) noexcept {
    const std::uint64_t bit = std::uint64_t{1} << (locus & 63);
    if (value)
        haplotype[locus >> 6] |= bit;
    else
        haplotype[locus >> 6] &= ~bit;
}

inline int dosage(const genome& g, std::size_t words, std::size_t locus) noexcept {
    return static_cast<int>(allele(g.data(), locus)) + static_cast<int>(allele(g.data() + words, locus));
}

// Overwrites loci [first, last) of destination with those of source.
void copy_range(std::uint64_t* destination, const std::uint64_t* source, std::size_t first,
                std::size_t last) noexcept;

// One recombinant gamete: crossovers as a Poisson process along each chromosome (Haldane, no interference).
void make_gamete(const genome_layout& layout, const genome& parent, std::uint64_t* gamete, rng& random);

// Zygote of two parents' gametes.
genome cross(const genome_layout& layout, const genome& mother, const genome& father, rng& random);

// Self-fertilises `generations` times from the given plant.
genome self(const genome_layout& layout, genome plant, int generations, rng& random);

}  // namespace tandura::simulate
