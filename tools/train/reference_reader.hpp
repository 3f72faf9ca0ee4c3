// Reads what the trainer needs from the reference database: lines, pedigree and per-line trait means.
#pragma once

#include <string>

#include "common/result.hpp"
#include "training.hpp"

namespace tandura::train {

// Fills `lines`, `pedigree` and `means` of the inputs; the genotypes come from their own file.
[[nodiscard]] result<training_inputs> read_reference(const std::string& path);

}  // namespace tandura::train
