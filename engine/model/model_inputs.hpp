// What the engine's model is built from: the parts of a model bundle, as plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "trait_table.hpp"

namespace tandura::engine::model {

struct reference_line {
    std::string id;
    bool genotyped = false;  // the reference dataset records a genotype for it
};

// Genotypes the bundle carries, packed four dosages to a byte, one row per line.
struct packed_genotypes {
    std::size_t marker_count = 0;
    std::vector<std::string> line_ids;
    std::vector<std::uint8_t> rows;
};

// One trait's model. A line's breeding value sits at its row of the genotype block; a cross is predicted as
// the mean of its parents' values, and its progeny spread comes from the marker effects.
struct trait_model {
    bool has_model = false;
    double mean = 0.0;          // of predicted cross means over all pairs of eligible parents
    double sd = 1.0;            // genetic SD of those cross means (> 0); the scale of ranking scores
    double spread_scale = 1.0;  // multiplies the predicted progeny variance (corrects effect shrinkage)
    std::vector<double> breeding_values;  // per genotype row, on the trait scale
    std::vector<double> marker_effects;   // per marker, per dosage unit (dosages 0, 1, 2)
};

// How the programme makes lines from a cross, and so how linkage between two markers shows in the progeny
// the breeder selects among (d: Haldane distance in Morgans, c = (1 - e^(-2d)) / 2; docs/model.md derives
// each kernel).
enum class progeny_kernel : std::uint8_t {
    doubled_haploid = 0,     // from the F1, one meiosis: K = 1 - 2c = e^(-2d)
    recombinant_inbred = 1,  // single-seed descent; at F∞ K = (1 - 2c) / (1 + 2c)
};

// The selfing generations at which selection among recombinant inbred lines may happen; 0 stands for F∞.
inline constexpr std::uint8_t fully_inbred = 0;
[[nodiscard]] constexpr bool known_generation(std::uint8_t generation) noexcept {
    return generation == fully_inbred || generation == 2 || generation == 4 || generation == 6;
}

// Markers in genotype column order, sorted by chromosome and then position.
struct marker_map {
    progeny_kernel kernel = progeny_kernel::recombinant_inbred;
    std::vector<std::uint8_t> chromosomes;
    std::vector<double> positions_cm;
    // Recombinant inbred lines: the generation F_k whose plants are selected (fully_inbred for F∞). Doubled
    // haploids are made from the F1 and are always fully_inbred here.
    std::uint8_t generation = fully_inbred;
};

// Every reference line's breeding value per trait of the table, as the trainer solved them: the genotyped
// lines' equal their values in `trait_model`; a line the records say nothing about has NaN.
struct line_breeding_values {
    std::vector<std::string> line_ids;
    std::vector<double> values;  // line by line, one per trait of the table
};

struct model_inputs {
    std::vector<reference_line> lines;
    packed_genotypes genotypes;
    trait_table traits;
    std::vector<trait_model> models;  // per trait of `traits`, in its order
    marker_map map;
    // Per trait, the lines accepted as parents; every one needs a genotype row.
    std::vector<std::vector<std::string>> training_parents;
    std::vector<std::pair<std::string, std::string>> historical_pairs;
    // Absent in bundles from before it was written: then only the genotyped lines have values.
    std::optional<line_breeding_values> line_values;
};

}  // namespace tandura::engine::model
