// Whole-file reading: a breeder's tables are a few megabytes, and having every row at hand lets the checks
// name earlier lines (the first of two duplicates, say).
#include "table.hpp"

#include "values.hpp"

namespace tandura::import {

// Turns a delimited text file into a header and rows held in memory, then answers questions about
// its columns and cells. read() is the way in: it rejects UTF-16, drops a byte order mark, detects
// the delimiter and splits the records, and hands out a table only when there is a header and at
// least one row. The const methods work on that stored content: column() gives the zero-based
// index that cell() and at() take, while reported column numbers start at one.
std::optional<table> table::read(const source_file& file, diagnostics& found) {
    auto bytes = read_whole(file, found);
    if (!bytes) return std::nullopt;
    const std::string_view raw = *bytes;
    // Tested before any splitting, since UTF-16 taken byte by byte could surface as some other
    // error and hide the real cause.
    if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
        found.error("invalid_utf8",
                    "the file is UTF-16 text; save it as UTF-8 (\"CSV UTF-8\" in a spreadsheet)",
                    {file.name, 1, 1, {}, {}});
        return std::nullopt;
    }
    const std::string_view text = csv::without_byte_order_mark(raw);

    table out;
    out.m_file = file.name;
    out.m_delimiter = csv::detect_delimiter(text);
    bool header_read = false;
    const auto failure = csv::read_records(text, out.m_delimiter, [&](const csv::record& r) {
        // The first record becomes the header, its names trimmed here; later records are stored as
        // read, and cell() trims them on request.
        if (!header_read) {
            for (const auto& name : r.fields) out.m_header.emplace_back(trimmed(name));
            header_read = true;
        } else {
            out.m_rows.push_back(r);
        }
        return true;
    });
    // Comes before the emptiness tests, so a syntax error in the very first record is not reported
    // as an empty file.
    if (failure) {
        const bool quote = failure->what == csv::syntax_error::kind::unbalanced_quote;
        found.error(quote ? "unbalanced_quotes" : "invalid_utf8",
                    quote ? "a quoted value is not closed, or text follows its closing quote"
                          : "the text is not valid UTF-8; save the file as UTF-8",
                    {file.name, failure->line, failure->column, {}, failure->value});
        return std::nullopt;
    }
    if (!header_read) {
        found.error("empty_file", "the file holds no text", {file.name, 0, 0, {}, {}});
        return std::nullopt;
    }
    if (out.m_rows.empty()) {
        found.error("empty_file", "the file has a header but no rows", {file.name, 1, 0, {}, {}});
        return std::nullopt;
    }
    return out;
}

// The first match wins, so a name the header repeats gives its leftmost index.
std::optional<std::size_t> table::column(std::string_view name) const {
    const std::string wanted = lower_case(name);
    for (std::size_t i = 0; i < m_header.size(); ++i)
        if (lower_case(m_header[i]) == wanted) return i;
    return std::nullopt;
}

// Carries on after a missing column, so one run reports them all.
bool table::require(const std::vector<std::string_view>& names, diagnostics& found) const {
    std::string header_text;
    for (const auto& name : m_header)
        header_text += (header_text.empty() ? "" : std::string(1, m_delimiter)) + name;
    bool complete = true;
    for (const auto name : names) {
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
        bool is_known = false;
        for (const auto name : known) is_known = is_known || lower_case(name) == lower_case(m_header[i]);
        if (is_known) continue;
        // Counted from one: with header id,extra,foo and only id known, this is 2 and the list
        // reads "extra, foo".
        if (unknown.empty()) first = i + 1;
        unknown += (unknown.empty() ? "" : ", ") + m_header[i];
    }
    if (unknown.empty()) return;
    found.warn("extra_columns", "columns the import does not use were ignored", "ignored columns: " + unknown,
               {m_file, 1, first, {}, unknown});
}

// Gives a view into the row's text, not a copy, so the row must outlive it.
std::string_view table::cell(const csv::record& row, std::size_t column) const noexcept {
    return column < row.fields.size() ? trimmed(row.fields[column]) : std::string_view();
}

location table::at(const csv::record& row, std::size_t column) const {
    return {m_file, row.line, column + 1, column < m_header.size() ? m_header[column] : std::string(),
            std::string(cell(row, column))};
}

}  // namespace tandura::import
