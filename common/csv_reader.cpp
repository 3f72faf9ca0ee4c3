// One pass over the text, byte by byte; the UTF-8 check runs over the whole text first so valid input (the
// usual case) pays for it once.
#include "common/csv_reader.hpp"

#include <algorithm>
#include <array>

#include "common/json_text.hpp"

namespace tandura::csv {
namespace {

constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// Makes bytes readable in an error message: printable ASCII stays, and the rest is written byte by
// byte, so a tab becomes "\x09" and a two-byte letter becomes two escapes.
std::string shown(std::string_view bytes) {
    std::string out;
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && byte >= 0x20) {
            out += c;
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

bool is_line_end(char c) noexcept {
    return c == '\n' || c == '\r';
}

// Steps past one line ending (LF, CRLF or a lone CR) at `at`.
std::size_t after_line_end(std::string_view text, std::size_t at) noexcept {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') return at + 2;
    return at + 1;
}

bool blank(const record& r) noexcept {
    // An empty line parses as one empty field. A line holding just a delimiter has two, so it
    // still counts as a record.
    return r.fields.size() == 1 && r.fields.front().empty();
}

// Line and field of byte `offset`, and the raw bytes of that field, by reading the text up to it.
syntax_error locate_invalid_byte(std::string_view text, char delimiter, std::size_t offset) {
    syntax_error error{syntax_error::kind::invalid_utf8, 1, 1, {}};
    std::size_t field_start = 0;
    bool quoted = false;
    for (std::size_t at = 0; at < offset; ++at) {
        const char c = text[at];
        // A doubled quote flips this twice and so leaves the quoted state as it was.
        if (c == '"') quoted = !quoted;
        if (quoted) {
            if (c == '\n') ++error.line;
            continue;
        }
        if (c == delimiter) {
            ++error.column;
            field_start = at + 1;
        } else if (is_line_end(c)) {
            if (c == '\r' && at + 1 < offset && text[at + 1] == '\n') ++at;
            ++error.line;
            error.column = 1;
            field_start = at + 1;
        }
    }
    std::size_t field_end = offset;
    while (field_end < text.size() && text[field_end] != delimiter && !is_line_end(text[field_end]))
        ++field_end;
    // With ';' and the text "a;b\xFFc;d", `offset` is 3: the loop leaves field_start at 2 and
    // column at 2, and field_end stops at 5, so the value shown is "b\xFFc".
    error.value = shown(text.substr(field_start, field_end - field_start));
    return error;
}

}  // namespace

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
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (is_line_end(c)) break;
        for (std::size_t i = 0; i < candidates.size(); ++i) counts[i] += c == candidates[i] ? 1 : 0;
    }
    std::size_t best = 0;
    // Strictly greater, so a tie keeps the earlier candidate: "a,b;c" counts 1, 1, 0 and gives a
    // comma, "a;b;c,d" counts 1, 2, 0 and gives a semicolon.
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

std::optional<syntax_error> read_records(std::string_view text, char delimiter,
                                         const std::function<bool(const record&)>& on_record) {
    if (const auto bad = json_text::find_invalid_utf8(text))
        return locate_invalid_byte(text, delimiter, *bad);

    record current;
    std::size_t line = 1;
    std::size_t at = 0;
    const std::size_t size = text.size();
    while (at < size) {
        // Noted before the fields are read, because a quoted field may move `line` on.
        current.line = line;
        current.fields.clear();
        current.fields.emplace_back();
        bool record_done = false;
        while (!record_done) {
            // Looked up afresh for each field, since adding a field can reallocate the vector.
            std::string& field = current.fields.back();
            // A quote opens a quoted field just when it is the field's first byte; later in an
            // unquoted field it is kept as text.
            if (at < size && text[at] == '"') {
                // An unclosed quote swallows the text to its end, so the error names the line
                // where it opened.
                const std::size_t opened_line = line;
                const std::size_t column = current.fields.size();
                std::size_t from = ++at;
                for (;;) {
                    const std::size_t quote = text.find('"', at);
                    if (quote == std::string_view::npos) {
                        const std::size_t opened_at = text.rfind('"', from - 1);
                        std::size_t line_end = opened_at;
                        while (line_end < size && !is_line_end(text[line_end])) ++line_end;
                        return syntax_error{
                            syntax_error::kind::unbalanced_quote, opened_line, column,
                            shown(text.substr(opened_at, std::min<std::size_t>(line_end - opened_at, 80)))};
                    }
                    for (std::size_t i = at; i < quote; ++i) line += text[i] == '\n' ? 1 : 0;
                    field.append(text.substr(from, quote - from));
                    // A doubled quote stands for one. In "a""b" the first search stops at 2, adds
                    // a and one quote, and resumes at 4; the next stops at 5, adds b and closes
                    // the field.
                    if (quote + 1 < size && text[quote + 1] == '"') {
                        field += '"';
                        at = from = quote + 2;
                        continue;
                    }
                    at = quote + 1;
                    break;
                }
                if (at < size && text[at] != delimiter && !is_line_end(text[at])) {
                    std::size_t end = at;
                    while (end < size && text[end] != delimiter && !is_line_end(text[end])) ++end;
                    return syntax_error{syntax_error::kind::unbalanced_quote, line, column,
                                        shown("\"" + field + "\"" + std::string(text.substr(at, end - at)))};
                }
            } else {
                const std::size_t start = at;
                while (at < size && text[at] != delimiter && !is_line_end(text[at])) ++at;
                field.append(text.substr(start, at - start));
            }
            // Checked before text[at] is read. A text ending in a delimiter comes through here
            // with the empty last field already added, and one ending in a line break starts no
            // further record.
            if (at >= size) {
                record_done = true;
            } else if (text[at] == delimiter) {
                ++at;
                current.fields.emplace_back();
            } else {
                at = after_line_end(text, at);
                ++line;
                record_done = true;
            }
        }
        current.end_offset = at;
        // Blank lines are dropped but have advanced `line`, so later records keep their true
        // position. A stop asked for by `on_record` returns the same empty result as reading to
        // the end.
        if (!blank(current) && !on_record(current)) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tandura::csv
