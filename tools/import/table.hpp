// A breeder's delimited file read whole: its delimiter, its header (names matched case-insensitively) and
// its rows with their line numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv_reader.hpp"
#include "diagnostics.hpp"
#include "source_file.hpp"

namespace tandura::import {

class table {
public:
    // Reads and splits the file; an unreadable, empty, UTF-16, badly quoted or invalid UTF-8 file, or one
    // with a header and no rows, is reported to `found` and gives nothing.
    static std::optional<table> read(const source_file& file, diagnostics& found);

    [[nodiscard]] const std::string& file_name() const noexcept { return m_file; }
    [[nodiscard]] char delimiter() const noexcept { return m_delimiter; }
    [[nodiscard]] const std::vector<csv::record>& rows() const noexcept { return m_rows; }
    [[nodiscard]] const std::vector<std::string>& header() const noexcept { return m_header; }

    // Index of the column named `name` (any case).
    [[nodiscard]] std::optional<std::size_t> column(std::string_view name) const;
    // Reports each of `names` the header lacks; true when none is missing.
    bool require(const std::vector<std::string_view>& names, diagnostics& found) const;
    // One warning listing the header's columns that are none of `known`.
    void warn_unknown_columns(const std::vector<std::string_view>& known, diagnostics& found) const;

    // The cell of `row` in `column` (empty when the row is short).
    [[nodiscard]] std::string_view cell(const csv::record& row, std::size_t column) const noexcept;
    [[nodiscard]] location at(const csv::record& row, std::size_t column) const;

private:
    std::string m_file;
    char m_delimiter = ',';
    std::vector<std::string> m_header;
    std::vector<csv::record> m_rows;
};

}  // namespace tandura::import
