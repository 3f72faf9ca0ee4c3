// Reads the phenotype file, wide (line_id, trial, year, then any of GY, DTF, NO, LB) or long (line_id, trial,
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
#include "trial_tally.hpp"
#include "values.hpp"

namespace tandura::import {

inline constexpr int trait_count = tools::reference_trait_count;

struct line_phenotypes {
    std::array<double, trait_count> sum{};  // of value × n
    std::array<std::uint64_t, trait_count> observations{};
    std::optional<std::int64_t> first_year;
    std::size_t first_line = 0;  // where the line first appears, for reports
    // Per trait, per trial (name and year): the observations made there and their sum.
    std::array<std::map<std::pair<std::string, std::int64_t>, tools::trial_tally>, trait_count> trials;
};

struct phenotype_input {
    std::string file;
    char delimiter = ',';
    decimal_mark mark = decimal_mark::point;
    bool long_layout = false;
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
    std::array<std::uint64_t, trait_count> records{};       // values read
    std::array<std::uint64_t, trait_count> observations{};  // plots behind them
};

// Errors: missing columns, a blank line_id, trial or year, a value or n that is not a number. Warnings:
// ratings outside 0-9 (kept), traits of the long layout the app does not know (ignored), ignored columns.
std::optional<phenotype_input> read_phenotypes(const source_file& file, diagnostics& found);

}  // namespace tandura::import
