// Checks the pedigree alone can answer: lines that are their own ancestors, and lines dated before a parent.
#pragma once

#include "diagnostics.hpp"
#include "pedigree_reader.hpp"

namespace tandura::import {

// A cycle is an error, named line by line; a child dated before its parent is a warning.
void check_pedigree(const pedigree_input& pedigree, diagnostics& found);

}  // namespace tandura::import
