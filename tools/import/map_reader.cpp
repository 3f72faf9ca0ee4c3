// Map rows by marker name; the genotype file's markers are looked up here by their ID.
#include "map_reader.hpp"

#include <cmath>

#include "genotype_reader.hpp"
#include "table.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

// Far beyond any chromosome's length: a larger position is a slip or another unit.
constexpr double max_map_cm = 10'000;

}  // namespace

std::optional<genetic_map> read_map(const source_file& file, diagnostics& found) {
    auto sheet = table::read(file, found);
    if (!sheet) return std::nullopt;
    if (!sheet->require({"marker", "chromosome", "cM"}, found)) return std::nullopt;
    sheet->warn_unknown_columns({"marker", "chromosome", "cM"}, found);
    const std::size_t marker_column = *sheet->column("marker");
    const std::size_t chromosome_column = *sheet->column("chromosome");
    const std::size_t cm_column = *sheet->column("cM");

    decimal_mark_vote vote;
    for (const auto& row : sheet->rows()) vote.see(sheet->cell(row, cm_column));
    const decimal_mark mark = vote.decided();

    genetic_map out;
    out.file = sheet->file_name();
    out.delimiter = sheet->delimiter();
    for (const auto& row : sheet->rows()) {
        const std::string name(sheet->cell(row, marker_column));
        if (name.empty()) {
            found.error("missing_marker", "the row has no marker name", sheet->at(row, marker_column));
            continue;
        }
        const auto cm = parse_decimal(sheet->cell(row, cm_column), mark);
        if (!cm) {
            found.error("not_a_number", "cM must be a number", sheet->at(row, cm_column));
            continue;
        }
        if (std::abs(*cm) > max_map_cm) {
            found.error("implausible_value", "cM is outside the plausible range, -10,000 to 10,000",
                        sheet->at(row, cm_column));
            continue;
        }
        const auto chromosome = chromosome_number(sheet->cell(row, chromosome_column));
        if (!chromosome) {
            found.warn("map_other_chromosome", "map rows off chromosomes 1-12 were left out",
                       "chromosome is not one of 1-12", sheet->at(row, chromosome_column));
            continue;
        }
        const auto [at, added] = out.markers.try_emplace(name, map_position{*chromosome, *cm, row.line});
        if (!added)
            found.error("duplicate_marker",
                        "the marker is listed twice; first on line " + std::to_string(at->second.line),
                        sheet->at(row, marker_column));
    }
    return out;
}

}  // namespace tandura::import
