// Pedigree rows: each line once, its parents as recorded; unknown-parent markers become "no parent".
#include "pedigree_reader.hpp"

#include <unordered_map>

#include "table.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

// "0" and "-" count as missing only in the parent columns; the year column uses is_missing alone.
bool unknown_parent(std::string_view text) {
    return is_missing(text) || text == "0" || text == "-";
}

}  // namespace

// Returns nothing only for an unreadable table or missing required columns. Other problems are
// reported row by row and the remaining rows are kept, so later checks can still run on them.
std::optional<pedigree_input> read_pedigree(const source_file& file, diagnostics& found) {
    auto sheet = table::read(file, found);
    if (!sheet) return std::nullopt;
    if (!sheet->require({"line_id", "parent_a", "parent_b"}, found)) return std::nullopt;

    pedigree_input out;
    out.file = sheet->file_name();
    out.delimiter = sheet->delimiter();
    out.header = sheet->header();
    const std::size_t id_column = *sheet->column("line_id");
    out.parent_a_column = *sheet->column("parent_a");
    out.parent_b_column = *sheet->column("parent_b");
    std::optional<std::size_t> order = sheet->column("year");
    out.order_column = order ? "year" : "";
    // A year column wins over cohort. If both exist, cohort goes unused without a warning, as it
    // is among the known columns below.
    if (!order && (order = sheet->column("cohort"))) out.order_column = "cohort";
    // The 0 is only a filler when neither column exists; no entry then has a year, so nothing
    // reports on this index.
    out.order_column_index = order.value_or(0);
    sheet->warn_unknown_columns({"line_id", "parent_a", "parent_b", "year", "cohort"}, found);

    std::unordered_map<std::string, std::size_t> first_line;
    for (const auto& row : sheet->rows()) {
        const std::string id(sheet->cell(row, id_column));
        if (id.empty()) {
            found.error("missing_line_id", "the row has no line_id", sheet->at(row, id_column));
            continue;
        }
        // The first row with an id is kept and later ones are dropped whole, parents included.
        if (const auto [at, added] = first_line.try_emplace(id, row.line); !added) {
            found.error("duplicate_line_id",
                        "line_id is listed twice; first on line " + std::to_string(at->second),
                        sheet->at(row, id_column));
            continue;
        }
        pedigree_entry entry{id, {}, {}, {}, row.line};
        for (const std::size_t column : {out.parent_a_column, out.parent_b_column}) {
            const std::string_view parent = sheet->cell(row, column);
            if (unknown_parent(parent)) continue;
            // The entry stays but without this parent, so the cycle search does not report the
            // same mistake again.
            if (parent == id) {
                found.error("own_parent", "a line cannot be its own parent", sheet->at(row, column));
                continue;
            }
            (column == out.parent_a_column ? entry.parent_a : entry.parent_b) = std::string(parent);
        }
        // A blank year is allowed. An unreadable one is an error, yet the entry is still added, so
        // its children can find it.
        if (order && !is_missing(sheet->cell(row, *order))) {
            entry.year = parse_whole(sheet->cell(row, *order));
            if (!entry.year)
                found.error("not_a_number", out.order_column + " must be a whole number",
                            sheet->at(row, *order));
        }
        out.entries.push_back(std::move(entry));
    }
    return out;
}

location pedigree_location(const pedigree_input& pedigree, const pedigree_entry& entry, std::size_t column,
                           std::string value) {
    // Column indexes count from 0 here and from 1 in reports. An index past the header gives an
    // empty column name.
    return {pedigree.file, entry.line, column + 1,
            column < pedigree.header.size() ? pedigree.header[column] : std::string(), std::move(value)};
}

}  // namespace tandura::import
