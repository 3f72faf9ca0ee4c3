// The bounds every input is read within: generous for what breeders keep (tens of thousands of lines and
// samples, hundreds of thousands of markers), and each refused with an error that names it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tandura::import {

// Checked before a file is read at all, so a huge (or sparse) file is refused at once.
inline constexpr std::uint64_t max_table_file_bytes = std::uint64_t{1} << 30;      // read whole
inline constexpr std::uint64_t max_genotype_file_bytes = std::uint64_t{64} << 30;  // read a line at a time
inline constexpr std::size_t max_table_line_bytes = std::size_t{1} << 20;
inline constexpr std::size_t max_table_columns = 16'384;  // a spreadsheet's own limit
inline constexpr std::size_t max_field_bytes = std::size_t{64} << 10;

// Genotype files are read a line (VCF header, HapMap) or a record (VCF body, through htslib) at a time.
inline constexpr std::size_t max_genotype_line_bytes = std::size_t{256} << 20;
inline constexpr std::size_t max_samples = 100'000;
// Calls held (sites kept × samples), one byte each: 2 GiB.
inline constexpr std::uint64_t max_calls = std::uint64_t{1} << 31;

// The model's relationship matrices are dense in the genotyped lines: 8 n² bytes each, several at once.
inline constexpr std::size_t max_trained_genotyped_lines = 20'000;

// Values a trait can plausibly take in any unit; beyond, the model's sums of squares lose all precision.
inline constexpr double max_phenotype_magnitude = 1e6;
inline constexpr std::int64_t max_plots_per_row = 10'000;
inline constexpr std::int64_t first_plausible_year = 1000;
inline constexpr std::int64_t last_plausible_year = 9999;

}  // namespace tandura::import
