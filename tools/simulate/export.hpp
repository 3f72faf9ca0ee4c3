// Writes a simulated programme as a breeder's files: pedigree.csv, phenotypes.csv (one row per plot, one
// column per trait), genotypes.vcf.gz and map.csv, beside a README saying the data are simulated.
#pragma once

#include <string>

#include "dataset.hpp"

namespace tandura::simulate {

status export_programme(const std::string& directory, const simulated_dataset& dataset);

}  // namespace tandura::simulate
