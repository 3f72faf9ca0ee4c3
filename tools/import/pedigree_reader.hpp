// Reads the pedigree file: line_id, parent_a, parent_b and an optional year (or cohort) per line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.hpp"
#include "source_file.hpp"

namespace tandura::import {

struct pedigree_entry {
    std::string id;
    std::optional<std::string> parent_a;  // nothing: unknown (blank, 0, NA or -)
    std::optional<std::string> parent_b;
    std::optional<std::int64_t> year;  // year or cohort, when the file has the column and the cell a value
    std::size_t line = 0;
};

struct pedigree_input {
    std::string file;
    char delimiter = ',';
    std::vector<pedigree_entry> entries;  // file order, one per line_id
    std::string order_column;             // "year", "cohort" or empty
    // Header positions, for reporting on a row's cells later.
    std::size_t parent_a_column = 0;
    std::size_t parent_b_column = 0;
    std::size_t order_column_index = 0;
    std::vector<std::string> header;
};

// Errors: missing columns, a blank or duplicate line_id, a line that is its own parent, a year that is not a
// whole number. Warnings: ignored columns.
std::optional<pedigree_input> read_pedigree(const source_file& file, diagnostics& found);

// A cell of the pedigree, as a place in a report.
[[nodiscard]] location pedigree_location(const pedigree_input& pedigree, const pedigree_entry& entry,
                                         std::size_t column, std::string value);

}  // namespace tandura::import
