// Puts the pedigree, the phenotypes and the genotypes together into the programme's lines, and checks what
// only the whole shows: parents that are not lines, and records of lines the pedigree does not list.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "diagnostics.hpp"
#include "genotype_filters.hpp"
#include "genotype_reader.hpp"
#include "pedigree_reader.hpp"
#include "phenotype_reader.hpp"
#include "reference_database.hpp"
#include "trial_tally.hpp"

namespace tandura::import {

struct programme_counts {
    std::uint64_t lines = 0;
    std::uint64_t pedigree_lines = 0;         // listed in the pedigree file
    std::uint64_t pedigree_links = 0;         // recorded parents
    std::uint64_t founders = 0;               // lines with no recorded parent, and parents that are not lines
    std::uint64_t parents_not_lines = 0;      // kept in the pedigree as founders
    std::uint64_t lines_from_phenotypes = 0;  // added: in the phenotypes, not in the pedigree
    std::uint64_t lines_from_genotypes = 0;   // added: in the genotypes only
    std::uint64_t genotyped_matched = 0;      // samples that name a pedigree or phenotype line
    std::uint64_t genotyped_unmatched = 0;    // samples that name no other line (added as lines)
    std::uint64_t genotyped_lines = 0;        // lines with genotypes after the filters
};

struct programme {
    std::vector<tools::reference_line>
        lines;  // pedigree order, then lines added from phenotypes, then genotypes
    std::unordered_map<std::string, int> line_years;    // pedigree year or cohort, else the first trial year
    std::unordered_map<std::string, int> record_years;  // the first trial year of a line with records
    tools::trial_tallies trials;                        // per trait and line: its trials' observations
    programme_counts counts;
};

// Both checks give warnings.
programme build_programme(const pedigree_input& pedigree, const phenotype_input& phenotypes,
                          const genotype_input& genotypes, const filtered_genotypes& filtered,
                          diagnostics& found);

}  // namespace tandura::import
