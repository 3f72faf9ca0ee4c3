// Quality filters on the genotype calls, the genetic map of the markers kept, and the dosage matrix the
// trainer learns from (missing calls filled with the marker's most common genotype).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics.hpp"
#include "genotype_file.hpp"
#include "genotype_reader.hpp"
#include "map_reader.hpp"

namespace tandura::import {

struct filter_settings {
    double min_marker_call_rate = 0.90;
    double min_minor_allele_frequency = 0.05;
    double min_line_call_rate = 0.80;
    double max_heterozygosity = 0.10;  // lines above are reported, not removed
    double cm_per_mb = 4.0;            // genetic map from positions when no map file is given
};

struct filtered_genotypes {
    tools::genotype_matrix matrix;  // kept lines in file order; markers by chromosome, then cM, then position
    std::vector<double> marker_cm;
    std::vector<std::string> marker_names;
    std::vector<bool> sample_kept;                                       // per sample of the input
    std::vector<std::pair<std::string, std::uint64_t>> dropped_markers;  // reason, markers; in filter order
    std::uint64_t lines_removed = 0;
    std::uint64_t heterozygous_lines = 0;
    std::uint64_t imputed_calls = 0;
};

// In order: markers the map leaves out, marker call rate over every sample, line call rate over the markers
// left, minor allele frequency over the lines left; then heterozygosity per kept line. Every removal is a
// warning with its figure.
filtered_genotypes filter_genotypes(const genotype_input& input, const genetic_map* map,
                                    const filter_settings& settings, diagnostics& found);

}  // namespace tandura::import
