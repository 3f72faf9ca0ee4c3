// Reads the optional genetic map: marker, chromosome, cM.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "diagnostics.hpp"
#include "source_file.hpp"

namespace tandura::import {

struct map_position {
    std::uint8_t chromosome = 0;
    double cm = 0;
    std::size_t line = 0;
};

struct genetic_map {
    std::string file;
    char delimiter = ',';
    std::unordered_map<std::string, map_position> markers;
};

// Errors: missing columns, a marker listed twice, a cM that is not a number. Warnings: markers on other
// chromosomes than 1-12 (left out), ignored columns.
// Columns: marker, chromosome (or chr, chrom) and cM, or a position in base pairs (pos, bp) taken at
// `cm_per_mb`.
std::optional<genetic_map> read_map(const source_file& file, diagnostics& found, double cm_per_mb);

}  // namespace tandura::import
