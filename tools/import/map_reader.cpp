// Map rows by marker name; the genotype file's markers are looked up here by their ID.
#include "map_reader.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "column_names.hpp"
#include "genotype_reader.hpp"
#include "table.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

// Far beyond any chromosome's length: a larger position is a slip or another unit.
constexpr double max_map_cm = 10'000;

// Rice chromosomes span up to about 180 cM; far longer is another unit or a slip.
constexpr double longest_plausible_chromosome_cm = 400;

// Whole numbers, most of them beyond any genetic map's length: base pairs under a cM header.
bool looks_like_base_pairs(const table& sheet, std::size_t column, decimal_mark mark) {
    // Cells that do not parse count neither for nor against, so stray text does not sway the
    // result.
    std::size_t values = 0;
    std::size_t huge_whole = 0;
    for (const auto& row : sheet.rows()) {
        const auto value = parse_decimal(sheet.cell(row, column), mark);
        if (!value) continue;
        ++values;
        if (*value > max_map_cm && *value == std::floor(*value)) ++huge_whole;
    }
    // Needs a strict majority: of 10 numbers, 6 huge whole ones are enough and 5 are not. A column
    // without numbers gives false.
    return values > 0 && huge_whole * 2 > values;
}

void warn_long_chromosomes(const genetic_map& map, diagnostics& found) {
    // Ordered by chromosome, so the warnings come out in chromosome order although the markers are
    // stored unordered.
    std::map<std::uint8_t, std::pair<double, double>> span;  // per chromosome: lowest and highest cM
    for (const auto& [name, position] : map.markers) {
        // The first marker on a chromosome sets both ends; later ones only widen the range.
        // Markers at 5 and 420 cM give a length of 415 and a warning, while a lone marker gives 0.
        auto [at, added] = span.try_emplace(position.chromosome, position.cm, position.cm);
        at->second.first = std::min(at->second.first, position.cm);
        at->second.second = std::max(at->second.second, position.cm);
    }
    for (const auto& [chromosome, range] : span) {
        const double length = range.second - range.first;
        if (length > longest_plausible_chromosome_cm)
            found.warn(
                "long_chromosome",
                "chromosomes mapped longer than 400 cM (rice's span up to about 180): is the map in cM?",
                "chromosome " + std::to_string(chromosome) + " spans " + short_number(length) + " cM",
                {map.file, 0, 0, {}, {}});
    }
}

}  // namespace

// Gives nothing when the table, a needed column or the unit is unusable. A bad row is reported and
// skipped instead, so a returned map can still come with errors in `found`.
std::optional<genetic_map> read_map(const source_file& file, diagnostics& found, double cm_per_mb) {
    auto sheet = table::read(file, found);
    if (!sheet) return std::nullopt;
    const auto marker = sheet->require_named(marker_names, found);
    const auto chromosome_at = sheet->require_named(chromosome_names, found);
    // A physical map (base pairs) stands in for a genetic one at cm_per_mb.
    const auto bp_at = sheet->column_named(position_cm_names) ? std::nullopt : sheet->column_named(bp_names);
    // A cM column wins over a base-pair one. With neither, this lookup reports the missing cM
    // column.
    const auto cm_at = bp_at ? bp_at : sheet->require_named(position_cm_names, found);
    // Tested only after all the lookups, so one run reports every missing column.
    if (!marker || !chromosome_at || !cm_at) return std::nullopt;
    const std::size_t marker_column = *marker;
    const std::size_t chromosome_column = *chromosome_at;
    const std::size_t cm_column = *cm_at;
    sheet->warn_unknown_columns(
        {sheet->header()[marker_column], sheet->header()[chromosome_column], sheet->header()[cm_column]},
        found);
    // Base pairs become cM in one multiplication: at 4 cM per Mb, position 25,000,000 lands at 100
    // cM.
    const double cm_per_unit = bp_at ? cm_per_mb / 1'000'000.0 : 1.0;

    // The whole column votes before any value is parsed, so every row is read with the same
    // decimal mark.
    decimal_mark_vote vote;
    for (const auto& row : sheet->rows()) vote.see(sheet->cell(row, cm_column));
    const decimal_mark mark = vote.decided();

    // Stops here with one error; going on would report nearly every row as implausible. A column
    // taken as base pairs is exempt, since large whole numbers are expected there.
    if (!bp_at && looks_like_base_pairs(*sheet, cm_column, mark)) {
        found.error(
            "map_in_base_pairs",
            "the cM column holds base-pair positions; name the column pos or bp and they are placed at " +
                short_number(cm_per_mb) + " cM per Mb",
            {sheet->file_name(), 1, cm_column + 1, sheet->written_header()[cm_column], {}});
        return std::nullopt;
    }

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
        // Applied after the conversion, so the limit is in cM for both kinds of map. Exactly
        // 10,000 passes, and so do negative positions down to -10,000.
        if (std::abs(*cm) > max_map_cm) {
            found.error("implausible_value", "cM is outside the plausible range, -10,000 to 10,000",
                        sheet->at(row, cm_column));
            continue;
        }
        // Looked at after the position, so a bad number is an error even on a row that would have
        // been left out with a warning.
        const auto chromosome = chromosome_number(sheet->cell(row, chromosome_column));
        if (!chromosome) {
            found.warn("map_other_chromosome", "map rows off chromosomes 1-12 were left out",
                       "chromosome is not one of 1-12", sheet->at(row, chromosome_column));
            continue;
        }
        // The first row for a marker keeps its place and a repeat changes nothing. Rows skipped
        // above were never stored, so a later good row for the same marker is not a duplicate.
        const auto [at, added] = out.markers.try_emplace(name, map_position{*chromosome, *cm, row.line});
        if (!added)
            found.error("duplicate_marker",
                        "the marker is listed twice; first on line " + std::to_string(at->second.line),
                        sheet->at(row, marker_column));
    }
    warn_long_chromosomes(out, found);
    return out;
}

}  // namespace tandura::import
