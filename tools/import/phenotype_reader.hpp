// Reads the phenotype file, wide (line_id, trial, year, then a column per trait) or long (line_id, trial,
// year, trait, value); a row holds plot values, or line means when an `n` column says how many plots each
// stands for. Per line and trait it keeps the observation-weighted sum and the number of observations.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "diagnostics.hpp"
#include "reference_database.hpp"
#include "source_file.hpp"
#include "table.hpp"
#include "trait_definitions.hpp"
#include "trial_tally.hpp"
#include "values.hpp"

namespace tandura::import {

// Per trait of the file, in its order.
struct line_phenotypes {
    std::vector<double> sum;  // of value × n
    std::vector<std::uint64_t> observations;
    std::optional<std::int64_t> first_year;
    std::size_t first_line = 0;  // where the line first appears, for reports
    // Per trait, per trial (name and year, 0 when blank): the observations made there and their sum.
    std::vector<std::map<std::pair<std::string, std::int64_t>, tools::trial_tally>> trials;
};

struct phenotype_input {
    std::string file;
    char delimiter = ',';
    decimal_mark mark = decimal_mark::point;
    bool long_layout = false;
    std::vector<std::string> trait_codes;  // the file's traits, in the order of its columns or rows
    std::vector<trait_values> values;      // per trait: what its values look like
    std::size_t line_id_column = 0;
    std::string line_id_header;
    std::vector<std::string> line_order;  // ids in order of first appearance
    std::unordered_map<std::string, line_phenotypes> lines;
    std::uint64_t rows = 0;
    std::uint64_t plots = 0;  // rows (wide) or line-trial-year groups (long), each weighted by its n
    std::size_t trials = 0;   // distinct trial and year
    std::size_t years = 0;
    std::optional<std::int64_t> first_year;
    std::optional<std::int64_t> last_year;
    std::vector<std::uint64_t> records;       // per trait: values read
    std::vector<std::uint64_t> observations;  // per trait: plots behind them
};

// Where each part of a row sits: the role columns, and each trait's value in a column of its own (wide) or
// named in the row (long).
struct phenotype_columns {
    std::optional<std::size_t> id;
    std::optional<std::size_t> trial;
    std::optional<std::size_t> year;
    std::optional<std::size_t> n;
    bool long_form = false;
    std::vector<std::string> codes;          // the traits, in the order of their columns or rows
    std::vector<std::size_t> trait_columns;  // wide: per trait
    std::size_t trait_column = 0;            // long
    std::size_t value_column = 0;
};

// Finds the columns; a missing id, trial or year column is reported and left empty, so the columns found
// can still be shown. Nothing when no trait is found or there are too many.
std::optional<phenotype_columns> find_phenotype_columns(const table& sheet, diagnostics& found);

// Reads the rows; nothing when the id, trial or year column is missing.
std::optional<phenotype_input> read_phenotype_table(const table& sheet, const phenotype_columns& shape,
                                                    diagnostics& found);

// Every column that is not an id, trial, year, n or field-design column is a trait when its header is a
// trait code and most of its values are numbers. Errors: missing columns, a blank line_id or trial, a year,
// value or n that is not a number, more than 32 traits. Warnings: a blank year (the trial still groups its
// records), GY/DTF/NO/LB ratings outside 0-9 (kept), columns that are not traits (ignored).
std::optional<phenotype_input> read_phenotypes(const source_file& file, diagnostics& found);

}  // namespace tandura::import
