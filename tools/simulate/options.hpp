// Command line of tandura-simulate.
#pragma once

#include <string>
#include <vector>

#include "common/command_line.hpp"
#include "common/result.hpp"
#include "programme.hpp"

namespace tandura::simulate {

struct command_line {
    simulation_options simulation;
    std::string database_path;  // empty: not written
    std::string genotypes_path;
    std::string truth_path;
    std::string export_directory;  // the programme as a breeder's files (CSV + VCF + map)
    bool small = false;
    std::string true_model_path;     // beside truth: QTL and their effects
    std::string qtl_genotypes_path;  // every line's QTL dosages
    std::string years_path;          // every line's first trial year
    std::string line_years_path;     // the same as calendar years, in the file the app reads
    std::string record_years_path;   // every recorded line's first year with a recorded plot
    std::string trial_records_path;  // recorded plots per line, trait and trial
    cli::request request = cli::request::run;
};

// The small programme the import tests use: 300 lines, 200 of them genotyped, 2,000 markers.
inline constexpr std::size_t small_lines = 300;
inline constexpr std::size_t small_genotyped = 200;
inline constexpr std::size_t small_markers = 2'000;

// The options, each stored into `parsed` as it is read.
cli::parser make_parser(command_line& parsed);

// Reads the options and refuses a line that asks to write nothing.
result<command_line> parse_command_line(const std::vector<std::string>& arguments);

}  // namespace tandura::simulate
