// Reads what the trainer needs from the reference database: lines, pedigree and per-line trait means.
#pragma once

#include <string>
#include <unordered_map>

#include "common/result.hpp"
#include "training.hpp"

namespace tandura::train {

// Fills `lines`, `pedigree`, `means` (with observation counts) and `simulated` of the inputs; the genotypes,
// map and years come from their own files.
// Means of traits outside `traits` are left out.
[[nodiscard]] result<training_inputs> read_reference(
    const std::string& path,
    const engine::model::trait_table& traits = engine::model::trait_table::reference());

// A years file: a header row, then line_id <tab> year per line (first trial or first recorded year).
[[nodiscard]] result<std::unordered_map<std::string, int>> read_line_years(const std::string& path);

// A trial records file: a header row, then line_id, trait code, year, trial, records and their sum per row,
// tab-separated; per trait of `traits`.
[[nodiscard]] result<tools::trial_tallies> read_trial_records(
    const std::string& path,
    const engine::model::trait_table& traits = engine::model::trait_table::reference());

}  // namespace tandura::train
