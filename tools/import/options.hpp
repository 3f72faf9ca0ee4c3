// Command line of tandura-import.
#pragma once

#include <string>
#include <vector>

#include "column_choices.hpp"
#include "common/command_line.hpp"
#include "common/result.hpp"
#include "genotype_filters.hpp"
#include "model/model_inputs.hpp"

namespace tandura::import {

struct import_options {
    std::string pedigree;  // optional: a programme may record no parents
    std::string phenotypes;
    std::string genotypes;
    std::string map;     // optional
    std::string traits;  // optional: the trait definitions
    std::string name;    // display name; the output folder's name when not given
    std::string out;
    filter_settings filters;
    // How the programme makes lines: its progeny spread's kernel (recombinant inbred lines at F∞ unless
    // given).
    engine::model::progeny_kernel progeny = engine::model::progeny_kernel::recombinant_inbred;
    std::uint8_t selection_generation = engine::model::fully_inbred;
    bool generation_given = false;
    column_choices columns;     // --column, --skip-column
    bool list_columns = false;  // only describe the files' columns, as JSON on stdout
    bool cm_per_mb_given = false;
    bool json_progress = false;
    cli::request request = cli::request::run;
};

cli::parser make_parser(import_options& target);

// Reads the options; refuses a run without the phenotypes, the genotypes or --out, and --generation for
// doubled haploids. --list-columns needs only --phenotypes.
result<import_options> parse_command_line(const std::vector<std::string>& arguments);

}  // namespace tandura::import
