// Whole-file reading: a breeder's tables are a few megabytes, and having every row at hand lets the checks
// name earlier lines (the first of two duplicates, say).
#include "table.hpp"

#include <algorithm>

#include "input_limits.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

// Turns delimited text into a table whose cells sit in one string with an index of end offsets,
// and answers lookups by column name and by cell. Text passes size and encoding checks, then
// delimiter detection, then a callback that stores each record, and last apply, which settles the
// header names. A failed check is reported and yields no table. From then on m_header holds the
// names readers match and m_written the file's own, parallel by column index.
std::string bytes_text(std::size_t bytes) {
    // A unit is used only when it divides the count exactly, so a limit is never shown rounded:
    // 2097152 becomes 2 MiB, 65536 becomes 64 KiB and 1536 stays in bytes.
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
        return with_thousands(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return with_thousands(bytes >> 10) + " KiB";
    return with_thousands(bytes) + " bytes";
}

}  // namespace

csv::limits table_limits() noexcept {
    return {max_field_bytes, max_table_columns, max_table_line_bytes};
}

void report_text_error(const csv::syntax_error& failure, const std::string& file, const csv::limits& bounds,
                       diagnostics& found) {
    using kind = csv::syntax_error::kind;
    const location where{file, failure.line, failure.column, {}, failure.value};
    // There is no default case, so a compiler can warn when a new kind of error is added without a
    // message.
    switch (failure.what) {
        case kind::unbalanced_quote:
            found.error("unbalanced_quotes",
                        "a quoted value is not closed, or text follows its closing quote", where);
            return;
        case kind::invalid_utf8:
            found.error("invalid_utf8", "the text is not valid UTF-8; save the file as UTF-8", where);
            return;
        case kind::field_too_long:
            found.error(
                "field_too_long",
                "a value is longer than the " + bytes_text(bounds.max_field_bytes) + " a value may hold",
                where);
            return;
        case kind::too_many_fields:
            found.error("too_many_columns",
                        "the line has more than the " + with_thousands(bounds.max_fields) +
                            " columns a line may have",
                        where);
            return;
        case kind::record_too_long:
            found.error(
                "line_too_long",
                "the line is longer than the " + bytes_text(bounds.max_record_bytes) + " a line may be",
                where);
            return;
    }
}

std::optional<table> table::read(const source_file& file, diagnostics& found) {
    auto bytes = read_whole(file, found);
    // read_whole has already reported the problem, so nothing is added here.
    if (!bytes) return std::nullopt;
    return parse(*bytes, file.name, found, file.columns);
}

std::optional<table> table::parse(std::string_view raw, const std::string& file_name, diagnostics& found,
                                  const column_choices& choices) {
    // Text can arrive here without going through inspect_source, so the size is checked again. The
    // 32-bit casts below depend on this bound.
    if (raw.size() > max_table_file_bytes) {
        found.error("file_too_large",
                    "the file is larger than the " + bytes_text(max_table_file_bytes) + " a table may be",
                    {file_name, 0, 0, {}, {}});
        return std::nullopt;
    }
    // Tested ahead of the parser so that the message can name the actual encoding instead of
    // reporting an invalid byte somewhere in the text.
    if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
        found.error("invalid_utf8",
                    "the file is UTF-16 text; save it as UTF-8 (\"CSV UTF-8\" in a spreadsheet)",
                    {file_name, 1, 1, {}, {}});
        return std::nullopt;
    }
    const std::string_view text = csv::without_byte_order_mark(raw);

    table out;
    out.m_file = file_name;
    out.m_delimiter = csv::detect_delimiter(text);
    // Upper bounds of the rows and cells, so each block is allocated once and never grows by doubling.
    const auto line_ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // Delimiters inside quoted values are counted too, which only makes the estimate larger. For
    // "id,name\n1,Ada\n" there are 2 line ends and 2 delimiters, so room is made for 3 rows and 5
    // cells, while 1 row and 2 cells are stored.
    const auto delimiters = static_cast<std::size_t>(std::count(text.begin(), text.end(), out.m_delimiter));
    out.m_rows.reserve(line_ends + 1);
    out.m_ends.reserve(line_ends + delimiters + 1);
    out.m_cells.reserve(text.size());
    bool header_read = false;
    const csv::limits bounds = table_limits();
    const auto failure = csv::read_records(
        text, out.m_delimiter,
        [&](const csv::record& r) {
            // The first record becomes the header and is not counted as a row. Its names are
            // trimmed now, whereas data cells are stored as they come and trimmed in cell().
            if (!header_read) {
                for (const auto& name : r.fields) out.m_header.emplace_back(trimmed(name));
                header_read = true;
                return true;
            }
            // Must be stored before the row's cells are added, since the current size of m_ends is
            // the index of its first cell. After one row of 3 cells, the next row gets first = 3.
            out.m_rows.push_back({static_cast<std::uint32_t>(r.line),
                                  static_cast<std::uint32_t>(out.m_ends.size()),
                                  static_cast<std::uint32_t>(r.fields.size())});
            for (const auto& field : r.fields) {
                out.m_cells += field;
                // Only ends are kept, because a cell starts where the previous one ends. The cells
                // "ab", "" and "c" give the ends 2, 2 and 3.
                out.m_ends.push_back(static_cast<std::uint32_t>(out.m_cells.size()));
            }
            return true;
        },
        bounds);
    // An error part way through discards the rows gathered so far, so callers never see a partial
    // table.
    if (failure) {
        report_text_error(*failure, file_name, bounds, found);
        return std::nullopt;
    }
    if (!header_read) {
        found.error("empty_file", "the file holds no text", {file_name, 0, 0, {}, {}});
        return std::nullopt;
    }
    if (out.m_rows.empty()) {
        found.error("empty_file", "the file has a header but no rows", {file_name, 1, 0, {}, {}});
        return std::nullopt;
    }
    out.apply(choices);
    return out;
}

// A column left out keeps an empty name, so no reader finds it and no report lists it as ignored.
// A choice displaces other spellings of its role only in a table that has its column: `--column
// id=accession` for the phenotypes leaves the pedigree's own `line_id` alone.
void table::apply(const column_choices& choices) {
    // Copied before any renaming: the loop below tests these names while it changes m_header.
    m_written = m_header;
    m_skipped.assign(m_header.size(), false);
    column_choices here{{}, choices.skipped};
    // column() searches m_header, so this has to finish before the loop below renames or clears
    // anything there.
    for (const auto& choice : choices.renamed)
        if (column(choice.header)) here.renamed.push_back(choice);
    for (std::size_t c = 0; c < m_header.size(); ++c) {
        // Leaving a column out wins over renaming it. Its name is cleared rather than erased, so
        // later columns keep the indexes that the cells are stored under.
        if (here.skips(m_written[c]) || here.displaced(m_written[c])) {
            m_skipped[c] = true;
            m_header[c].clear();
        } else if (const auto* renamed = here.renaming(m_written[c])) {
            m_header[c] = renamed->name;
        }
    }
}

std::optional<std::size_t> table::column(std::string_view name) const {
    const std::string wanted = lower_case(name);
    // With duplicate names the leftmost column wins.
    for (std::size_t i = 0; i < m_header.size(); ++i)
        if (lower_case(m_header[i]) == wanted) return i;
    return std::nullopt;
}

std::optional<std::size_t> table::column_named(const std::vector<std::string_view>& names) const {
    // The order of `names` decides, not the order in the file: for the names id, line_id and a
    // header "line_id,id" the result is column 1.
    for (const auto name : names)
        if (auto at = column(name)) return at;
    return std::nullopt;
}

std::optional<std::size_t> table::require_named(const std::vector<std::string_view>& names,
                                                diagnostics& found) const {
    // When nothing matches, the message below uses names.front(), so `names` must hold at least
    // one spelling.
    if (auto at = column_named(names)) return at;
    std::string header_text;
    for (const auto& name : m_written)
        header_text += (header_text.empty() ? "" : std::string(1, m_delimiter)) + name;
    std::string others;
    // Starts at 1 because the first spelling is already named as the required column.
    for (std::size_t i = 1; i < names.size(); ++i) others += (i > 1 ? ", " : "") + std::string(names[i]);
    found.error("missing_column",
                "the required column \"" + std::string(names.front()) + "\" is missing" +
                    (others.empty() ? "" : " (also recognised: " + others + ")"),
                {m_file, 1, 0, {}, header_text});
    return std::nullopt;
}

bool table::require(const std::vector<std::string_view>& names, diagnostics& found) const {
    std::string header_text;
    for (const auto& name : m_written)
        header_text += (header_text.empty() ? "" : std::string(1, m_delimiter)) + name;
    bool complete = true;
    for (const auto name : names) {
        // Goes on after a miss, so one run reports every missing column.
        if (column(name)) continue;
        found.error("missing_column", "the required column \"" + std::string(name) + "\" is missing",
                    {m_file, 1, 0, {}, header_text});
        complete = false;
    }
    return complete;
}

void table::warn_unknown_columns(const std::vector<std::string_view>& known, diagnostics& found) const {
    std::string unknown;
    std::size_t first = 0;
    for (std::size_t i = 0; i < m_header.size(); ++i) {
        if (skipped(i)) continue;
        bool is_known = false;
        // A renamed column is judged by its new name, but the warning lists it as the file writes
        // it.
        for (const auto name : known) is_known = is_known || lower_case(name) == lower_case(m_header[i]);
        if (is_known) continue;
        // Reports count columns from 1, so an unknown third column (i = 2) is given as 3.
        if (unknown.empty()) first = i + 1;
        unknown += (unknown.empty() ? "" : ", ") + m_written[i];
    }
    if (unknown.empty()) return;
    found.warn("extra_columns", "columns the import does not use were ignored", "ignored columns: " + unknown,
               {m_file, 1, first, {}, unknown});
}

std::string_view table::cell(const row& r, std::size_t column) const noexcept {
    // Without this check, a column past the end of a short row would read cells of the next row.
    if (column >= r.count) return {};
    const std::size_t index = r.first + column;
    // With the ends 2, 2, 3 and a row whose first is 0, column 2 has index 2, starts at m_ends[1]
    // = 2 and is 1 byte long. The very first cell has no predecessor, so it starts at 0. The
    // result is a view into m_cells and must not outlive the table.
    const std::size_t start = index == 0 ? 0 : m_ends[index - 1];
    return trimmed(std::string_view(m_cells).substr(start, m_ends[index] - start));
}

location table::at(const row& r, std::size_t column) const {
    // A row may have more cells than the header has names; such a cell is reported with an empty
    // column name.
    return {m_file, r.line, column + 1, column < m_written.size() ? m_written[column] : std::string(),
            std::string(cell(r, column))};
}

}  // namespace tandura::import
