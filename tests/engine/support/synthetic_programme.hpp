// A tiny breeding programme with known genetics, for training and serving a real bundle inside tests.
//
// 24 inbred genotyped founders L01..L24 over 40 markers (two chromosomes of 20, 10 cM apart); true line
// values are additive with one large effect per trait (GY: marker 0, DTF: marker 1, NO: marker 2, LB: marker
// 3). 70 crosses among them, each with two phenotyped descendants (noisy). L23 is a genetic copy of L22
// (equal predictions, for tie order); L24 parents only crosses whose descendants have no LB mean; G99 is
// genotyped but never a parent; N01 and N02 are reference lines without genotype, recorded as parents of N03.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "bundle/bundle.hpp"
#include "training.hpp"

namespace tandura::test {

struct synthetic_programme {
    train::training_inputs inputs;
    std::array<double, 4> large_effect{};  // true value change per dosage unit of each trait's large marker
    std::vector<std::array<double, 4>> true_values;  // per genotyped founder L01..L24, in order
};

[[nodiscard]] synthetic_programme make_synthetic_programme();

// Trains the programme into bundle contents.
[[nodiscard]] engine::bundle::contents train_synthetic_bundle();

}  // namespace tandura::test
