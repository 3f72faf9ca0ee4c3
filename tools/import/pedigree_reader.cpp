// Pedigree rows: each line once, its parents as recorded; unknown-parent markers become "no parent".
#include "pedigree_reader.hpp"

#include <unordered_map>

#include "column_names.hpp"
#include "line_id_check.hpp"
#include "table.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

// A year or a cohort's number; beyond, the value is a slip (and would not fit the database's years).
constexpr std::int64_t max_cohort_magnitude = 1'000'000;

// "0" and "-" count as unknown only in the parent columns. A row's own id is not tested here, so a
// line with the id "0" could be listed but never named as a parent.
bool unknown_parent(std::string_view text) {
    return is_missing(text) || text == "0" || text == "-";
}

// The year or cohort in `column`; nothing when blank, and (reported) when it is not a plausible number.
std::optional<std::int64_t> order_of(const table& sheet, const table::row& row, std::size_t column,
                                     const std::string& name, diagnostics& found) {
    // A blank is no error, so it is sorted out before parsing, which would report it as not a
    // number.
    if (is_missing(sheet.cell(row, column))) return std::nullopt;
    const auto value = parse_whole(sheet.cell(row, column));
    if (!value) {
        found.error("not_a_number", name + " must be a whole number", sheet.at(row, column));
        return std::nullopt;
    }
    // Both limits are allowed: 1,000,000 passes and 1,000,001 is reported. The line itself stays
    // in the pedigree, without a year.
    if (*value < -max_cohort_magnitude || *value > max_cohort_magnitude) {
        found.error("implausible_value", name + " is outside the plausible range, -1,000,000 to 1,000,000",
                    sheet.at(row, column));
        return std::nullopt;
    }
    return value;
}

// The parent recorded in `column`; nothing for an unknown one, and (reported) for one that cannot be.
std::optional<std::string> parent_of(const table& sheet, const table::row& row, std::size_t column,
                                     std::string_view name, std::string_view child, diagnostics& found) {
    const std::string_view parent = sheet.cell(row, column);
    // Comes before the id check, so a blank or "-" is never reported as an invalid id.
    if (unknown_parent(parent)) return std::nullopt;
    if (!check_line_id(parent, name, sheet.at(row, column), found)) return std::nullopt;
    // Catches only a line naming itself in the same row, by exact text. Longer loops, such as A
    // from B and B from A, need the whole pedigree and are left to check_pedigree.
    if (parent == child) {
        found.error("own_parent", "a line cannot be its own parent", sheet.at(row, column));
        return std::nullopt;
    }
    return std::string(parent);
}

}  // namespace

// Gives nothing only when the table or a needed column is missing. Bad rows are reported and the
// rest kept, so a result can come with errors in `found`.
std::optional<pedigree_input> read_pedigree(const source_file& file, diagnostics& found) {
    auto sheet = table::read(file, found);
    if (!sheet) return std::nullopt;
    const auto id_at = sheet->require_named(line_id_names, found);
    // The parent columns are tested first, so their absence is reported even when the id column is
    // missing too.
    if (!sheet->require({"parent_a", "parent_b"}, found) || !id_at) return std::nullopt;

    pedigree_input out;
    out.file = sheet->file_name();
    out.delimiter = sheet->delimiter();
    out.header = sheet->written_header();
    const std::size_t id_column = *id_at;
    out.parent_a_column = *sheet->column("parent_a");
    out.parent_b_column = *sheet->column("parent_b");
    std::optional<std::size_t> order = sheet->column("year");
    // "year" wins when both columns exist; "cohort" is then not used, yet not warned about as
    // unknown either.
    out.order_column = order ? "year" : "";
    if (!order && (order = sheet->column("cohort"))) out.order_column = "cohort";
    // Without an order column this is 0, which is also a real column's index; the empty
    // order_column is what tells the two apart.
    out.order_column_index = order.value_or(0);
    sheet->warn_unknown_columns({sheet->header()[id_column], "parent_a", "parent_b", "year", "cohort"},
                                found);

    std::unordered_map<std::string, std::size_t> first_line;
    for (const auto& row : sheet->rows()) {
        const std::string id(sheet->cell(row, id_column));
        if (id.empty()) {
            found.error("missing_line_id", "the row has no line_id", sheet->at(row, id_column));
            continue;
        }
        if (!check_line_id(id, "line_id", sheet->at(row, id_column), found)) continue;
        // The first row for an id stays and later ones are dropped whole, parents included. Ids
        // are recorded only once valid.
        if (const auto [at, added] = first_line.try_emplace(id, row.line); !added) {
            found.error("duplicate_line_id",
                        "line_id is listed twice; first on line " + std::to_string(at->second),
                        sheet->at(row, id_column));
            continue;
        }
        pedigree_entry entry{id, {}, {}, {}, row.line};
        // An unusable parent is reported and left empty, but the entry is kept, so its other
        // parent and year are still checked.
        entry.parent_a = parent_of(*sheet, row, out.parent_a_column, "parent_a", id, found);
        entry.parent_b = parent_of(*sheet, row, out.parent_b_column, "parent_b", id, found);
        if (order) entry.year = order_of(*sheet, row, *order, out.order_column, found);
        out.entries.push_back(std::move(entry));
    }
    return out;
}

// Rebuilds a place in the file from the entry's stored line, for checks made after the table is
// gone. Columns are counted from 0 inside and from 1 in reports, so index 2 is shown as 3; an
// index past the header gets an empty column name.
location pedigree_location(const pedigree_input& pedigree, const pedigree_entry& entry, std::size_t column,
                           std::string value) {
    return {pedigree.file, entry.line, column + 1,
            column < pedigree.header.size() ? pedigree.header[column] : std::string(), std::move(value)};
}

}  // namespace tandura::import
