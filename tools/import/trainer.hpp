// The one call that turns the imported programme into the engine's model bundle. Everything the import
// knows that a trainer could use goes in; which of it the current trainer uses is this file's business.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "bundle/bundle.hpp"
#include "common/result.hpp"
#include "genotype_file.hpp"
#include "model/trait_table.hpp"
#include "trial_tally.hpp"

namespace tandura::import {

struct training_request {
    std::string reference_database;     // written by the import: lines, pedigree, trait means
    engine::model::trait_table traits;  // the programme's; its means are read from the database
    tools::genotype_matrix genotypes;
    std::vector<double> marker_cm;                      // per genotype column
    std::unordered_map<std::string, int> line_years;    // for forward-in-time validation
    std::unordered_map<std::string, int> record_years;  // first year with a record
    tools::trial_tallies trials;                        // per trait and line: the contemporary groups
    std::string programme_name;
    engine::model::progeny_kernel progeny = engine::model::progeny_kernel::recombinant_inbred;
    std::uint8_t selection_generation = engine::model::fully_inbred;
};

// Something that went wrong fitting one trait: the import reports it as a warning.
struct training_warning {
    std::string trait;  // its code
    std::string code;   // the kind of problem, e.g. solver_not_converged
    std::string message;
    bool not_modelled = false;  // it left the trait without a model
};

struct trained_model {
    engine::bundle::contents bundle;
    nlohmann::ordered_json validation;  // per modelled trait's code: the figures computable without truth
    std::vector<training_warning> warnings;
};

// `trait` is a trait code, or empty while the trainer works on all traits at once; `step` the part of the
// work ("validation" is shown as its own stage), or empty.
using training_progress =
    std::function<void(std::string_view trait, std::string_view step, std::size_t done, std::size_t total)>;

// The words for a kind of training problem, as the report's warning group names it.
[[nodiscard]] std::string training_summary(std::string_view code);

[[nodiscard]] result<trained_model> train_model(training_request request, const training_progress& progress);

}  // namespace tandura::import
