// The programme's trait table: each trait column's definition from the traits file, the sample programme's
// four known codes, or defaults inferred from the values, with what was inferred said in the report.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.hpp"
#include "model/trait_table.hpp"
#include "source_file.hpp"

namespace tandura::import {

// What a trait's recorded values look like: enough to infer its decimals and whether it may be a rating.
struct trait_values {
    std::uint64_t records = 0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool whole = true;
    int decimals = 0;  // the most places any value was written with

    void see(double value, std::string_view text) noexcept;
};

// 1 to 16 of A-Z, a-z, 0-9 and _, starting with a letter: a code the engine accepts.
[[nodiscard]] bool is_trait_code(std::string_view text) noexcept;

// The traits file: a CSV with a `code` column and any of name, unit, decimals, directions (higher, lower,
// either = higher-or-lower, lower-or-higher), kind (continuous or rating) and the rating's min and max.
std::optional<std::vector<engine::model::trait_definition>> read_trait_file(const source_file& file,
                                                                            diagnostics& found);

struct defined_trait {
    engine::model::trait_definition definition;
    std::string source;            // "traits file", "known" or "inferred"
    bool possible_rating = false;  // whole numbers within 0-9 or 1-9, kept continuous
};

// One definition per code, in the order given. Codes of the traits file that no column has are warned about.
std::vector<defined_trait> define_traits(const std::vector<std::string>& codes,
                                         const std::vector<trait_values>& values,
                                         const std::vector<engine::model::trait_definition>& from_file,
                                         const std::string& traits_file_name, diagnostics& found);

}  // namespace tandura::import
