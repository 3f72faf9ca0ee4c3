// Command line of tandura-simulate.
#pragma once

#include <string>
#include <vector>

#include "genotype_file.hpp"
#include "programme.hpp"

namespace tandura::simulate {

struct command_line {
    simulation_options simulation;
    std::string database_path;  // empty: not written
    std::string genotypes_path;
    std::string truth_path;
    bool help = false;
};

inline constexpr const char* usage_text =
    "usage: tandura-simulate [--seed N] [--lines N] [--out-db PATH] [--out-genotypes PATH] [--out-truth "
    "PATH]\n"
    "Simulates a rice breeding programme and writes the reference database, the genotypes and the true\n"
    "genetic values. The data are simulated; they describe no real programme.\n";

tools::result<command_line> parse_command_line(const std::vector<std::string>& arguments);

}  // namespace tandura::simulate
