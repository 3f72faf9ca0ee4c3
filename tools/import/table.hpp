// A breeder's delimited file read whole: its delimiter, its header (names matched case-insensitively) and
// its rows with their line numbers. The cells are kept in one block of text with an index of 4 bytes per
// cell and 12 per row, each reserved once from a count of the file's line ends and delimiters: with the
// file's text, a table takes about 3 times its file, and at most about 10 times (rows of one letter).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "column_choices.hpp"
#include "common/csv_reader.hpp"
#include "diagnostics.hpp"
#include "source_file.hpp"

namespace tandura::import {

class table {
public:
    // A table's file is at most 1 GiB, so its lines and cells are counted in 32 bits.
    struct row {
        std::uint32_t line = 0;   // 1-based line where the row starts
        std::uint32_t first = 0;  // its first cell in the table's index
        std::uint32_t count = 0;  // its cells
    };

    // Reads and splits the file; an unreadable, empty, too large, UTF-16, badly quoted or invalid UTF-8
    // file, one past the line, column or field limits, or one with a header and no rows, is reported to
    // `found` and gives nothing.
    static std::optional<table> read(const source_file& file, diagnostics& found);
    // The same from text already read: `file_name` is what reports name. `choices` rename or leave out
    // columns of the header.
    static std::optional<table> parse(std::string_view raw, const std::string& file_name, diagnostics& found,
                                      const column_choices& choices = {});

    [[nodiscard]] const std::string& file_name() const noexcept { return m_file; }
    [[nodiscard]] char delimiter() const noexcept { return m_delimiter; }
    [[nodiscard]] const std::vector<row>& rows() const noexcept { return m_rows; }
    // The names the readers match: a column the breeder renamed has its new name, one left out is empty.
    [[nodiscard]] const std::vector<std::string>& header() const noexcept { return m_header; }
    // The names as the file writes them, for reports.
    [[nodiscard]] const std::vector<std::string>& written_header() const noexcept { return m_written; }
    [[nodiscard]] bool skipped(std::size_t column) const noexcept {
        return column < m_skipped.size() && m_skipped[column];
    }

    // Index of the column named `name` (any case).
    [[nodiscard]] std::optional<std::size_t> column(std::string_view name) const;
    // The first of `names` (one column's accepted spellings, the usual first) the header has.
    [[nodiscard]] std::optional<std::size_t> column_named(const std::vector<std::string_view>& names) const;
    // Reports a missing column, naming its other accepted spellings; the column when one is there.
    std::optional<std::size_t> require_named(const std::vector<std::string_view>& names,
                                             diagnostics& found) const;
    // Reports each of `names` the header lacks; true when none is missing.
    bool require(const std::vector<std::string_view>& names, diagnostics& found) const;
    // One warning listing the header's columns that are none of `known`.
    void warn_unknown_columns(const std::vector<std::string_view>& known, diagnostics& found) const;

    // The cell of `row` in `column`, trimmed (empty when the row is short).
    [[nodiscard]] std::string_view cell(const row& r, std::size_t column) const noexcept;
    [[nodiscard]] location at(const row& r, std::size_t column) const;

private:
    void apply(const column_choices& choices);

    std::string m_file;
    char m_delimiter = ',';
    std::vector<std::string> m_header;
    std::vector<std::string> m_written;
    std::vector<bool> m_skipped;
    std::vector<row> m_rows;
    std::string m_cells;                // every cell's text, one after another
    std::vector<std::uint32_t> m_ends;  // where each cell ends in m_cells
};

// Reports a delimited-text error of `file` in the import's words, naming the limit a record broke.
void report_text_error(const csv::syntax_error& failure, const std::string& file, const csv::limits& bounds,
                       diagnostics& found);

// The limits of a pedigree, phenotype or map table.
[[nodiscard]] csv::limits table_limits() noexcept;

}  // namespace tandura::import
