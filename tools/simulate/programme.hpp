// Simulates a rice breeding programme year by year and returns the dataset it would have recorded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dataset.hpp"
#include "genotype_file.hpp"

namespace tandura::simulate {

inline constexpr std::size_t minimum_lines = 300;
inline constexpr std::size_t simulated_marker_count = 20'000;

struct simulation_options {
    std::uint64_t seed = 20261215;
    std::size_t lines = 19'000;  // lines in the dataset, founders included
    std::size_t markers = simulated_marker_count;
    std::size_t genotyped = 0;  // 0: about one line in nineteen, as the real programme
};
// The Pedigree Explorer opens on this line, so it must have parents, grandparents and descendants.
inline constexpr std::uint32_t showcase_line_number = 1233;

result<simulated_dataset> simulate_programme(const simulation_options& options);

}  // namespace tandura::simulate
