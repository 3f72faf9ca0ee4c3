// --list-columns: what the import makes of each column of the files it is given, and the trait definitions
// it would use, read by the import's own readers so the app shows exactly what an import would take.
#pragma once

#include "options.hpp"
#include "report.hpp"

namespace tandura::import {

// {files: [{role, file, layout?, columns: [{name, role, trait?}]}], traits: [{code, column, name, unit,
// decimals, directions, kind, min, max, defined_by, possible_rating, records, lines}], errors, warnings}.
// A column's role: id, trial, year, n, trait, trait_name, value, design, parent_a, parent_b, year (or
// cohort), marker, chromosome, cm, bp, skipped or ignored. Reads only the tables (not the genotypes); writes
// nothing.
[[nodiscard]] document list_columns(const import_options& options);

}  // namespace tandura::import
