// Map construction and meiosis on bit-packed haplotypes.
#include "genome.hpp"

#include <algorithm>
#include <array>
#include <numeric>

namespace tandura::simulate {
namespace {

// Rice reference assembly chromosome lengths (bp), about 373 Mb in all.
constexpr std::array<std::uint32_t, chromosome_count> chromosome_lengths = {
    43'270'923, 35'937'250, 36'413'819, 35'502'694, 29'958'434, 31'248'787,
    29'697'621, 28'443'022, 23'012'720, 23'207'287, 29'021'106, 27'531'856,
};

// Splits `total` in proportion to the chromosome lengths, largest remainders first.
std::array<std::size_t, chromosome_count> apportion(std::size_t total) {
    const double genome_bp = std::accumulate(chromosome_lengths.begin(), chromosome_lengths.end(), 0.0);
    std::array<std::size_t, chromosome_count> counts{};
    std::array<double, chromosome_count> remainders{};
    std::size_t given = 0;
    for (int c = 0; c < chromosome_count; ++c) {
        // For 2,000 loci, chromosome 1 has a share of about 231.86: it gets 231 now and keeps a
        // remainder of 0.86 for the pass below.
        const double share = static_cast<double>(total) * chromosome_lengths[c] / genome_bp;
        counts[c] = static_cast<std::size_t>(share);
        remainders[c] = share - static_cast<double>(counts[c]);
        given += counts[c];
    }
    std::array<int, chromosome_count> order{};
    std::iota(order.begin(), order.end(), 0);
    // A stable sort leaves equal remainders in chromosome order, so the split depends on total
    // alone.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return remainders[a] > remainders[b]; });
    // Rounding down loses less than one locus per chromosome, so the shortfall is handed out one
    // at a time to the largest remainders. The modulo keeps the index in range. Afterwards the
    // counts add up to total.
    for (std::size_t i = 0; given < total; ++i, ++given) ++counts[order[i % chromosome_count]];
    return counts;
}

// `count` distinct positions in [1, length], sorted.
std::vector<std::uint32_t> distinct_positions(rng& random, std::size_t count, std::uint32_t length) {
    std::vector<std::uint32_t> positions;
    positions.reserve(count);
    // Removing duplicates can leave too few positions, so the outer loop tops the list up and
    // sorts again until count distinct values remain. It can't finish if count exceeds length.
    while (positions.size() < count) {
        while (positions.size() < count)
            positions.push_back(static_cast<std::uint32_t>(1 + random.below(length)));
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    }
    return positions;
}

}  // namespace

// Works through the chromosomes in order, appending to the parallel locus arrays, so a locus index
// means the same locus in each of them. The random draws follow this order too; reordering them
// changes the genome a seed produces.
genome_layout make_genome_layout(rng& random, std::size_t marker_count, std::size_t hidden_count) {
    genome_layout layout;
    const auto markers = apportion(marker_count);
    const auto hidden = apportion(hidden_count);
    for (int c = 0; c < chromosome_count; ++c) {
        chromosome_info info;
        info.number = static_cast<std::uint8_t>(c + 1);
        info.length_bp = chromosome_lengths[c];
        info.length_cm = chromosome_lengths[c] / base_pairs_per_cm;
        // Must be read before this chromosome's loci are appended, while the array size is still
        // the index of its first locus.
        info.first_locus = layout.locus_chromosome.size();

        // Draw markers and hidden loci together so they never share a position, then tell them apart.
        const auto positions = distinct_positions(random, markers[c] + hidden[c], info.length_bp);
        std::vector<std::uint8_t> is_hidden(positions.size(), 0);
        // placed advances only when an unmarked position is hit, so repeated draws cost time but
        // never shorten the hidden set. It ends because hidden[c] is at most positions.size().
        for (std::size_t placed = 0; placed < hidden[c];) {
            const auto at = random.below(positions.size());
            if (!is_hidden[at]) {
                is_hidden[at] = 1;
                ++placed;
            }
        }
        for (std::size_t i = 0; i < positions.size(); ++i) {
            // The index is taken before the pushes. Each locus goes into exactly one of the two
            // lists, and both lists stay in ascending order.
            const auto locus = static_cast<std::uint32_t>(layout.locus_chromosome.size());
            layout.locus_chromosome.push_back(info.number);
            layout.locus_position.push_back(positions[i]);
            layout.locus_cm.push_back(positions[i] / base_pairs_per_cm);
            (is_hidden[i] ? layout.hidden_loci : layout.marker_loci).push_back(locus);
        }
        info.locus_count = positions.size();
        layout.chromosomes.push_back(info);
    }
    // Rounds up to whole words: 64 loci need one word, 65 need two.
    layout.words = (layout.locus_count() + 63) / 64;
    return layout;
}

// Copies whole words where it can and merges the two edge words under masks, so bits outside the
// range keep their value. For first = 3 and last = 6, head covers bits 3 to 63 and tail bits 0 to
// 5; together they select bits 3, 4 and 5.
void copy_range(std::uint64_t* destination, const std::uint64_t* source, std::size_t first,
                std::size_t last) noexcept {
    // An empty range must leave here, since last - 1 would wrap around when last is 0.
    if (first >= last) return;
    const std::size_t first_word = first >> 6;
    const std::size_t last_word = (last - 1) >> 6;
    const std::uint64_t head = ~std::uint64_t{0} << (first & 63);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - ((last - 1) & 63));
    if (first_word == last_word) {
        const std::uint64_t mask = head & tail;
        // The XOR form takes the masked bits from source and leaves the others as they were.
        destination[first_word] ^= (destination[first_word] ^ source[first_word]) & mask;
        return;
    }
    destination[first_word] ^= (destination[first_word] ^ source[first_word]) & head;
    for (std::size_t w = first_word + 1; w < last_word; ++w) destination[w] = source[w];
    destination[last_word] ^= (destination[last_word] ^ source[last_word]) & tail;
}

// Copies alternating stretches of the parent's two haplotypes into gamete, which needs room for
// layout.words words. Together the stretches cover every locus, so earlier contents of the buffer
// don't matter; self relies on this when it reuses its buffer.
void make_gamete(const genome_layout& layout, const genome& parent, std::uint64_t* gamete, rng& random) {
    const std::uint64_t* haplotypes[2] = {parent.data(), parent.data() + layout.words};
    std::vector<double> crossovers;
    for (const auto& chromosome : layout.chromosomes) {
        // The mean is the map length in Morgans: chromosome 1, at about 173 cM, averages 1.73
        // crossovers.
        const int count = random.poisson(chromosome.length_cm / 100.0);
        crossovers.clear();
        for (int i = 0; i < count; ++i) crossovers.push_back(random.uniform() * chromosome.length_cm);
        std::sort(crossovers.begin(), crossovers.end());

        // A fresh random bit for each chromosome picks the starting haplotype, so chromosomes are
        // inherited independently of each other.
        int strand = static_cast<int>(random.next() >> 63);
        const auto cm_begin = layout.locus_cm.begin() + static_cast<std::ptrdiff_t>(chromosome.first_locus);
        const auto cm_end = cm_begin + static_cast<std::ptrdiff_t>(chromosome.locus_count);
        std::size_t start = chromosome.first_locus;
        for (const double at : crossovers) {
            // Finds the first locus at or beyond the crossover, which is where the other strand
            // takes over. Two crossovers between neighbouring loci give an empty copy and two
            // switches that cancel out.
            const auto stop =
                static_cast<std::size_t>(std::lower_bound(cm_begin, cm_end, at) - layout.locus_cm.begin());
            copy_range(gamete, haplotypes[strand], start, stop);
            start = stop;
            strand ^= 1;
        }
        // Copies what follows the last crossover, or the whole chromosome if there was none.
        copy_range(gamete, haplotypes[strand], start, chromosome.first_locus + chromosome.locus_count);
    }
}

// The mother's gamete fills the first haplotype and is drawn first; swapping the calls would
// change the random stream.
genome cross(const genome_layout& layout, const genome& mother, const genome& father, rng& random) {
    genome zygote(2 * layout.words, 0);
    make_gamete(layout, mother, zygote.data(), random);
    make_gamete(layout, father, zygote.data() + layout.words, random);
    return zygote;
}

// plant is a copy, so the caller's genome is untouched, and zero generations return it as given.
// Both gametes have to be drawn before the swap, because they come from the same plant; the swap
// then makes the old plant the next output buffer.
genome self(const genome_layout& layout, genome plant, int generations, rng& random) {
    genome next(plant.size(), 0);
    for (int g = 0; g < generations; ++g) {
        make_gamete(layout, plant, next.data(), random);
        make_gamete(layout, plant, next.data() + layout.words, random);
        plant.swap(next);
    }
    return plant;
}

}  // namespace tandura::simulate
