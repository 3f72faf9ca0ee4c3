// Reads delimited text (RFC 4180 with the habits of spreadsheet exports): quoted fields, doubled quotes,
// CRLF or LF, a byte-order mark, and which of comma, semicolon or tab separates the fields.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandura::csv {

struct record {
    std::size_t line = 0;        // 1-based line where the record starts
    std::size_t end_offset = 0;  // bytes of the text read so far, for progress
    std::vector<std::string> fields;
};

// Bounds on what one record may hold, so a hostile file is refused before it is held in memory.
struct limits {
    std::size_t max_field_bytes = static_cast<std::size_t>(-1);
    std::size_t max_fields = static_cast<std::size_t>(-1);
    std::size_t max_record_bytes = static_cast<std::size_t>(-1);  // its text, quotes and separators included
};

// Where the text cannot be read as delimited text, or breaks one of the limits.
struct syntax_error {
    enum class kind { unbalanced_quote, invalid_utf8, field_too_long, too_many_fields, record_too_long };
    kind what = kind::unbalanced_quote;
    std::size_t line = 0;    // 1-based
    std::size_t column = 0;  // 1-based field number
    std::string value;       // the field as far as it goes (its start only, past a limit); invalid bytes \xNN
};

// The text after a UTF-8 byte-order mark, if any.
[[nodiscard]] std::string_view without_byte_order_mark(std::string_view text) noexcept;

// The separator of the first line (outside quotes): the most frequent of ',', ';' and '\t'; ',' when the
// line holds none of them.
[[nodiscard]] char detect_delimiter(std::string_view text) noexcept;

[[nodiscard]] std::string_view delimiter_name(char delimiter) noexcept;

// Hands every non-blank record to `on_record` in order (the same record object, reused); stops early when
// it returns false. The text must not start with a byte-order mark. Invalid UTF-8 anywhere is an error, as
// is a quoted field that never closes or is followed by anything but a delimiter or the line's end, and a
// record past `bounds`.
std::optional<syntax_error> read_records(std::string_view text, char delimiter,
                                         const std::function<bool(const record&)>& on_record,
                                         const limits& bounds = {});

}  // namespace tandura::csv
