// One pass over the text, byte by byte; the UTF-8 check runs over the whole text first so valid input (the
// usual case) pays for it once.
#include "common/csv_reader.hpp"

#include <algorithm>
#include <array>

#include "common/json_text.hpp"
#include "common/shown_bytes.hpp"

namespace tandura::csv {
namespace {

// Turns delimited text into records handed to a callback, or into one error with a line, a column
// and the offending bytes made printable. read_records checks the encoding, then has a scanner
// produce one record at a time; the scanner's position and line count carry over between calls,
// and its field readers leave the position on a delimiter, a line end or the end of the text. The
// byte order mark and the choice of delimiter are separate steps for the caller, to be done before
// reading.
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// An encoding fault is about the raw bytes, so everything outside printable ASCII shows as \xNN.
std::string shown(std::string_view bytes) {
    return shown_bytes::escaped(bytes, shown_bytes::non_ascii::escaped);
}

// The start of an over-long field, enough to recognise it in the file.
std::string shown_start(std::string_view bytes) {
    // Counts raw bytes before escaping, so the shown text may run longer than 40 characters.
    constexpr std::size_t shown_bytes = 40;
    return bytes.size() <= shown_bytes ? shown(bytes) : shown(bytes.substr(0, shown_bytes)) + "...";
}

bool is_line_end(char c) noexcept {
    return c == '\n' || c == '\r';
}

// Steps past one line ending (LF, CRLF or a lone CR) at `at`.
std::size_t after_line_end(std::string_view text, std::size_t at) noexcept {
    // `at` must be on a line ending. In CRLF both bytes go in one step, or one line would count as
    // two.
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') return at + 2;
    return at + 1;
}

// The scanner opens a record with one empty field, so an empty line has exactly that. A line
// holding just a pair of quotes is blank too, while a lone delimiter gives two fields and is not.
bool blank(const record& r) noexcept {
    return r.fields.size() == 1 && r.fields.front().empty();
}

// Line and field of byte `offset`, and the raw bytes of that field, by reading the text up to it.
syntax_error locate_invalid_byte(std::string_view text, char delimiter, std::size_t offset) {
    syntax_error error{syntax_error::kind::invalid_utf8, 1, 1, {}};
    std::size_t field_start = 0;
    bool quoted = false;
    for (std::size_t at = 0; at < offset; ++at) {
        const char c = text[at];
        // A doubled quote flips this twice and so leaves the state as it was.
        if (c == '"') quoted = !quoted;
        if (quoted) {
            if (c == '\n') ++error.line;
            continue;
        }
        if (c == delimiter) {
            ++error.column;
            field_start = at + 1;
        } else if (is_line_end(c)) {
            // Skips the LF of a CRLF so that the pair counts as one line.
            if (c == '\r' && at + 1 < offset && text[at + 1] == '\n') ++at;
            ++error.line;
            error.column = 1;
            field_start = at + 1;
        }
    }
    std::size_t field_end = offset;
    while (field_end < text.size() && text[field_end] != delimiter && !is_line_end(text[field_end]))
        ++field_end;
    error.value = shown(text.substr(field_start, field_end - field_start));
    return error;
}

// Reads the text record by record; each step returns the error that stops it, if any.
class scanner {
public:
    scanner(std::string_view text, char delimiter, const limits& bounds)
        : m_text(text), m_delimiter(delimiter), m_bounds(bounds) {}

    [[nodiscard]] bool done() const noexcept { return m_at >= m_text.size(); }

    std::optional<syntax_error> next(record& current) {
        // The record's line is taken before its fields are read, as a quoted field may move m_line
        // on.
        m_record_start = m_at;
        current.line = m_line;
        current.fields.clear();
        current.fields.emplace_back();
        for (;;) {
            // A quote opens a quoted field just as its first byte; in a"b it is plain text and is
            // kept.
            auto failure =
                m_at < m_text.size() && m_text[m_at] == '"' ? quoted_field(current) : plain_field(current);
            if (failure) return failure;
            // Measured from the record's first byte, with quotes and delimiters but without the
            // final line ending.
            if (m_at - m_record_start > m_bounds.max_record_bytes)
                return syntax_error{syntax_error::kind::record_too_long, current.line, current.fields.size(),
                                    shown_start(current.fields.front())};
            // The end of the text closes the last record without a line ending. After "a," a
            // second, empty field has been read by then; after "a" and a line feed no further
            // record begins.
            if (m_at >= m_text.size()) break;
            if (m_text[m_at] != m_delimiter) {
                m_at = after_line_end(m_text, m_at);
                ++m_line;
                break;
            }
            ++m_at;
            // Tested before the next field is added, so exactly max_fields pass. With a limit of
            // 2, "a,b,c" stops at the second delimiter and reports column 3.
            if (current.fields.size() >= m_bounds.max_fields)
                return syntax_error{syntax_error::kind::too_many_fields, current.line,
                                    current.fields.size() + 1, shown_start(current.fields.front())};
            current.fields.emplace_back();
        }
        // Just past the record's line ending, counted from the start of the text given to the
        // scanner.
        current.end_offset = m_at;
        return std::nullopt;
    }

private:
    [[nodiscard]] bool field_ends_at(std::size_t at) const noexcept {
        return at >= m_text.size() || m_text[at] == m_delimiter || is_line_end(m_text[at]);
    }

    std::optional<syntax_error> plain_field(record& current) {
        const std::size_t start = m_at;
        while (!field_ends_at(m_at)) ++m_at;
        // Tested before the copy, so an over-long field is not stored; a field of exactly the
        // limit passes.
        if (m_at - start > m_bounds.max_field_bytes)
            return syntax_error{syntax_error::kind::field_too_long, m_line, current.fields.size(),
                                shown_start(m_text.substr(start, m_at - start))};
        current.fields.back().append(m_text.substr(start, m_at - start));
        return std::nullopt;
    }

    std::optional<syntax_error> quoted_field(record& current) {
        std::string& field = current.fields.back();
        const std::size_t opened_line = m_line;
        const std::size_t column = current.fields.size();
        // Steps over the opening quote. `from` marks the start of the piece not yet copied.
        std::size_t from = ++m_at;
        for (;;) {
            const std::size_t quote = m_text.find('"', m_at);
            if (quote == std::string_view::npos) return unclosed(from, opened_line, column);
            // Adds the pieces already copied, so the limit applies to the unescaped content and
            // not to the last piece alone.
            if (field.size() + (quote - from) > m_bounds.max_field_bytes)
                return syntax_error{syntax_error::kind::field_too_long, opened_line, column,
                                    shown_start(m_text.substr(from, quote - from))};
            // Line feeds inside the quotes keep m_line in step with the file; a CRLF counts once
            // through its LF.
            m_line += static_cast<std::size_t>(std::count(m_text.begin() + static_cast<std::ptrdiff_t>(m_at),
                                                          m_text.begin() + static_cast<std::ptrdiff_t>(quote),
                                                          '\n'));
            field.append(m_text.substr(from, quote - from));
            // A doubled quote stands for one. For "a""b" the first piece is a, one quote is added,
            // reading resumes at b, and the field becomes a"b.
            if (quote + 1 < m_text.size() && m_text[quote + 1] == '"') {
                field += '"';
                m_at = from = quote + 2;
                continue;
            }
            m_at = quote + 1;
            break;
        }
        // After the closing quote the field must end. For "ab"c the bytes up to the next field end
        // are gathered and the error shows "ab"c.
        if (field_ends_at(m_at)) return std::nullopt;
        std::size_t end = m_at;
        while (!field_ends_at(end)) ++end;
        return syntax_error{syntax_error::kind::unbalanced_quote, m_line, column,
                            shown("\"" + field + "\"" + std::string(m_text.substr(m_at, end - m_at)))};
    }

    [[nodiscard]] syntax_error unclosed(std::size_t from, std::size_t opened_line, std::size_t column) const {
        // `from` - 1 is itself a quote: the opening one or, after a doubled pair, the second of
        // that pair. The excerpt runs from there to the line's end, 80 bytes at most, since the
        // missing quote may have swallowed the rest of the text.
        const std::size_t opened_at = m_text.rfind('"', from - 1);
        std::size_t line_end = opened_at;
        while (line_end < m_text.size() && !is_line_end(m_text[line_end])) ++line_end;
        return syntax_error{syntax_error::kind::unbalanced_quote, opened_line, column,
                            shown(m_text.substr(opened_at, std::min<std::size_t>(line_end - opened_at, 80)))};
    }

    // A view, so the text must outlive the scanner.
    std::string_view m_text;
    char m_delimiter;
    limits m_bounds;
    std::size_t m_at = 0;
    // Counts lines of the file, not records, so a record after a multi-line field starts more than
    // one higher.
    std::size_t m_line = 1;
    std::size_t m_record_start = 0;
};

}  // namespace

// The result is a view into the same bytes, and offsets into it are three lower when a mark was
// removed.
std::string_view without_byte_order_mark(std::string_view text) noexcept {
    if (text.substr(0, utf8_byte_order_mark.size()) == utf8_byte_order_mark)
        text.remove_prefix(utf8_byte_order_mark.size());
    return text;
}

char detect_delimiter(std::string_view text) noexcept {
    static constexpr std::array<char, 3> candidates = {',', ';', '\t'};
    std::array<std::size_t, 3> counts{};
    bool quoted = false;
    for (const char c : text) {
        // Delimiters and line ends inside quotes do not count: in "x,y";z the comma is passed over
        // and the semicolon wins.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (is_line_end(c)) break;
        for (std::size_t i = 0; i < candidates.size(); ++i) counts[i] += c == candidates[i] ? 1 : 0;
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i)
        if (counts[i] > counts[best]) best = i;
    return candidates[best];
}

std::string_view delimiter_name(char delimiter) noexcept {
    switch (delimiter) {
        case ',':
            return "comma";
        case ';':
            return "semicolon";
        case '\t':
            return "tab";
        default:
            return "other";
    }
}

// Returns nothing both at the end of the text and when the callback stops early by returning
// false. Records before a faulty one have already been handed over when its error is returned.
std::optional<syntax_error> read_records(std::string_view text, char delimiter,
                                         const std::function<bool(const record&)>& on_record,
                                         const limits& bounds) {
    // Runs before the first record, so text with an encoding fault causes no callback at all.
    if (const auto bad = json_text::find_invalid_utf8(text))
        return locate_invalid_byte(text, delimiter, *bad);
    scanner records(text, delimiter, bounds);
    // Reused for each record, so a callback must copy what it wants to keep.
    record current;
    while (!records.done()) {
        if (auto failure = records.next(current)) return failure;
        if (!blank(current) && !on_record(current)) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tandura::csv
