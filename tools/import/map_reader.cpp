// Map rows by marker name; the genotype file's markers are looked up here by their ID.
#include "map_reader.hpp"

#include <cmath>

#include "column_names.hpp"
#include "genotype_reader.hpp"
#include "table.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

// Far beyond any chromosome's length: a larger position is a slip or another unit.
constexpr double max_map_cm = 10'000;

}  // namespace

std::optional<genetic_map> read_map(const source_file& file, diagnostics& found, double cm_per_mb) {
    auto sheet = table::read(file, found);
    if (!sheet) return std::nullopt;
    const auto marker = sheet->require_named(marker_names, found);
    const auto chromosome_at = sheet->require_named(chromosome_names, found);
    // A physical map (base pairs) stands in for a genetic one at cm_per_mb.
    const auto bp_at = sheet->column_named(position_cm_names) ? std::nullopt : sheet->column_named(bp_names);
    const auto cm_at = bp_at ? bp_at : sheet->require_named(position_cm_names, found);
    if (!marker || !chromosome_at || !cm_at) return std::nullopt;
    const std::size_t marker_column = *marker;
    const std::size_t chromosome_column = *chromosome_at;
    const std::size_t cm_column = *cm_at;
    sheet->warn_unknown_columns(
        {sheet->header()[marker_column], sheet->header()[chromosome_column], sheet->header()[cm_column]},
        found);
    const double cm_per_unit = bp_at ? cm_per_mb / 1'000'000.0 : 1.0;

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
        auto cm = parse_decimal(sheet->cell(row, cm_column), mark);
        if (!cm) {
            found.error("not_a_number",
                        bp_at ? "the position must be a number of base pairs" : "cM must be a number",
                        sheet->at(row, cm_column));
            continue;
        }
        *cm *= cm_per_unit;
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
