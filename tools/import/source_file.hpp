// An input file as the programme records it (name, size, SHA-256), and reading one whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "column_choices.hpp"
#include "diagnostics.hpp"

namespace tandura::import {

struct source_file {
    std::string role;  // "pedigree", "phenotypes", "genotypes" or "map"
    std::string path;
    std::string name;  // without its folder: what reports show
    std::uint64_t bytes = 0;
    std::string sha256;
    column_choices columns;  // how the breeder reads its columns (a table's header)
};

// Checks the file can be read and is not empty, and fingerprints it; problems go to `found` as errors.
std::optional<source_file> inspect_source(const std::string& role, const std::string& path,
                                          diagnostics& found);

// The whole file; an unreadable one is reported to `found`.
std::optional<std::string> read_whole(const source_file& file, diagnostics& found);

}  // namespace tandura::import
