// A tiny breeding programme with known genetics, for training and serving a real bundle inside tests.
//
// 24 inbred genotyped founders L01..L24 over 40 markers; true line values are additive with one large effect
// per trait (GY: marker 0, DTF: marker 1, NO: marker 2, LB: marker 3). 70 crosses among them, each with two
// phenotyped descendants (noisy). L23 is a genetic copy of L22 (equal predictions, for tie order); L24
// parents only crosses whose descendants have no LB mean (eligible for GY, DTF, NO but not LB); G99 is
// genotyped but never a parent; N01 and N02 are reference lines without genotype, recorded as parents of N03.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "training.hpp"

namespace tandura::test {

struct synthetic_programme {
    train::training_inputs inputs;
    std::array<double, 4> large_effect{};  // true value change per dosage unit of each trait's large marker
    std::vector<std::array<double, 4>> true_values;  // per genotyped founder L01..L24, in order
};

[[nodiscard]] synthetic_programme make_synthetic_programme();

// Trains the programme and writes its bundle into `directory`.
void write_synthetic_bundle(const std::string& directory);

}  // namespace tandura::test
