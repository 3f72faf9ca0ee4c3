// The spellings breeders' exports use for the columns the import needs, the usual one first.
#pragma once

#include <string_view>
#include <vector>

namespace tandura::import {

inline const std::vector<std::string_view> line_id_names = {"line_id", "geno_ID", "GID", "genotype", "entry"};
inline const std::vector<std::string_view> marker_names = {"marker", "marker_id", "snp"};
inline const std::vector<std::string_view> chromosome_names = {"chromosome", "chr", "chrom"};
inline const std::vector<std::string_view> position_cm_names = {"cM", "position_cm"};
inline const std::vector<std::string_view> bp_names = {"pos", "bp", "position"};
// Field design, not traits: a wide phenotype file's columns the import leaves alone.
inline const std::vector<std::string_view> design_column_names = {
    "rep",      "replicate", "replication", "block", "plot",        "row",   "col",      "column", "range",
    "location", "site",      "season",      "env",   "environment", "check", "entry_no", "plot_no"};

}  // namespace tandura::import
