// Simulates a rice breeding programme year by year and returns the dataset it would have recorded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dataset.hpp"
#include "genotype_file.hpp"

namespace tandura::simulate {

struct simulation_options {
    std::uint64_t seed = 20261215;
    std::size_t lines = 19'000;  // lines in the dataset, founders included
};

inline constexpr std::size_t minimum_lines = 400;
inline constexpr std::size_t simulated_marker_count = 20'000;
// The Pedigree Explorer opens on this line, so it must have parents, grandparents and descendants.
inline constexpr std::uint32_t showcase_line_number = 1233;

result<simulated_dataset> simulate_programme(const simulation_options& options);

}  // namespace tandura::simulate
