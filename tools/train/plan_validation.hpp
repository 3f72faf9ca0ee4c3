// For tandura-validate: how much of the best achievable true index usefulness the engine's choices reach,
// by mean, by the old per-trait sum of usefulness and by the index's own usefulness, for three objectives;
// and the true gain and coancestry of crossing plans across the frontier.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/prediction_model.hpp"
#include "model/traits.hpp"

namespace tandura::train {

// One QTL of the simulator's true model: its column in the QTL dosage strings and its effect per dosage unit.
struct qtl_effect {
    std::size_t locus = 0;
    std::uint8_t chromosome = 0;
    double cm = 0.0;
    double size = 0.0;
};

struct truth_of_pool {
    std::vector<std::string> ids;                                        // the pool's lines
    std::vector<std::array<double, engine::model::trait_count>> values;  // per line: true genetic values
    std::vector<std::string> qtl_dosages;                                // per line: one digit per QTL locus
    std::array<std::vector<qtl_effect>, engine::model::trait_count> effects;
};

// Prints the shares and the frontier's figures.
void report_index_usefulness(const engine::model::prediction_model& model, const truth_of_pool& truth);

}  // namespace tandura::train
