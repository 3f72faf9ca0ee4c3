// The delimited-text reader on the awkward inputs spreadsheets produce, and on the ones it must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/csv_reader.hpp"

namespace {

using namespace tandura::csv;
using rows = std::vector<std::vector<std::string>>;

// What one `read_records` call delivered. `fields` and `lines` grow together, so index i of both
// belongs to the same record, and `error` is empty when the text was read without a refusal.
struct read_result {
    rows fields;
    std::vector<std::size_t> lines;
    std::optional<syntax_error> error;
};

read_result read(std::string_view text, char delimiter = ',') {
    read_result out;
    // The fields and the line are copied out inside the callback because the record is handed over
    // by reference for that call. Records delivered before an error stay in `out`.
    out.error = read_records(text, delimiter, [&](const record& r) {
        out.fields.push_back(r.fields);
        out.lines.push_back(r.line);
        // True asks for the next record; a callback that returns false ends the reading early.
        return true;
    });
    return out;
}

TEST(csv_reader, reads_quoted_fields_line_endings_and_blank_lines) {
    struct example {
        std::string_view text;
        char delimiter;
        rows expected;
        std::vector<std::size_t> lines;
    };
    // A quote opens a quoted field only at the field's start: `5"3` keeps its quote as text, while
    // a doubled quote inside a quoted field stands for one. A delimiter at the end of a line adds
    // an empty last field.
    const std::vector<example> examples = {
        {"a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"a,b\r\n1,2", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"a,b\r1,2\r", ',', {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"a;b\n\n\n1;2\n\n", ';', {{"a", "b"}, {"1", "2"}}, {1, 4}},
        {"a\tb\n1\t\n", '\t', {{"a", "b"}, {"1", ""}}, {1, 2}},
        {"\"x,y\",\"say \"\"hi\"\"\"\n", ',', {{"x,y", "say \"hi\""}}, {1}},
        {"\"two\nlines\",z\nnext,row\n", ',', {{"two\nlines", "z"}, {"next", "row"}}, {1, 3}},
        {"\"\",\n", ',', {{"", ""}}, {1}},
        {"5\"3,ok\n", ',', {{"5\"3", "ok"}}, {1}},
        {"8,5;7,25\n", ';', {{"8,5", "7,25"}}, {1}},
        {"Ü,é\n", ',', {{"Ü", "é"}}, {1}},
    };
    for (const auto& e : examples) {
        const auto got = read(e.text, e.delimiter);
        EXPECT_FALSE(got.error) << e.text;
        EXPECT_EQ(got.fields, e.expected) << e.text;
        EXPECT_EQ(got.lines, e.lines) << e.text;
    }
}

TEST(csv_reader, refuses_unbalanced_quotes_and_invalid_utf8_with_line_and_column) {
    struct example {
        std::string_view text;
        syntax_error::kind what;
        std::size_t line;
        std::size_t column;
        // The refused text as a message would quote it: quotes stay as written, bytes that are not
        // UTF-8 become \xNN, and a field whose quote never closes is cut at the end of its first
        // line.
        std::string value;
    };
    const std::vector<example> examples = {
        {"a,b\n1,\"open\n2,3\n", syntax_error::kind::unbalanced_quote, 2, 2, "\"open"},
        {"a,b\n\"x\"y,2\n", syntax_error::kind::unbalanced_quote, 2, 1, "\"x\"y"},
        {"a,b\n1,caf\xE9\n", syntax_error::kind::invalid_utf8, 2, 2, "caf\\xE9"},
        {"a;b;c\n1;2;\xC0\xAF\n", syntax_error::kind::invalid_utf8, 2, 3, "\\xC0\\xAF"},
        {"\"q\nq\",\xFF\n", syntax_error::kind::invalid_utf8, 2, 2, "\\xFF"},
    };
    for (const auto& e : examples) {
        const char delimiter = detect_delimiter(e.text);
        const auto got = read(e.text, delimiter);
        // Fatal, since the checks below dereference the error.
        ASSERT_TRUE(got.error) << e.text;
        EXPECT_EQ(got.error->what, e.what) << e.text;
        EXPECT_EQ(got.error->line, e.line) << e.text;
        EXPECT_EQ(got.error->column, e.column) << e.text;
        EXPECT_EQ(got.error->value, e.value) << e.text;
    }
}

// The header alone decides: the first text has two commas there, and the four semicolons of its
// second line do not count. Two tabs outweigh one comma in the third, the semicolons inside quotes
// are ignored in the fourth, and a header without a delimiter falls back to the comma.
TEST(csv_reader, detects_the_delimiter_of_the_header_outside_quotes) {
    EXPECT_EQ(detect_delimiter("line_id,trial,year\n1;2;3;4;5\n"), ',');
    EXPECT_EQ(detect_delimiter("line_id;trial;GY\n"), ';');
    EXPECT_EQ(detect_delimiter("line_id\ttrial\tnote, with comma\n"), '\t');
    EXPECT_EQ(detect_delimiter("\"a;b;c\",d,e\n"), ',');
    EXPECT_EQ(detect_delimiter("single\n"), ',');
}

TEST(csv_reader, strips_a_byte_order_mark_and_stops_when_asked) {
    EXPECT_EQ(without_byte_order_mark("\xEF\xBB\xBFline_id"), "line_id");
    EXPECT_EQ(without_byte_order_mark("line_id"), "line_id");
    std::size_t seen = 0;
    // The first record gives 1 < 2 and goes on, the second gives 2 < 2 and stops, so `c` is not
    // delivered. Stopping on request is not an error.
    EXPECT_FALSE(read_records("a\nb\nc\n", ',', [&](const record&) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2U);
}

TEST(csv_reader, refuses_a_record_past_its_limits_before_holding_it) {
    // In order: bytes in a field, fields in a record, bytes in a record.
    const limits bounds{8, 3, 20};
    struct limit_case {
        std::string text;
        syntax_error::kind what;
        std::size_t line;
        std::size_t column;
    };
    // Lengths are of the decoded field: `"12""34""567"` holds nine characters once its doubled
    // quotes are single, one over eight. In the last case two fields make 14 bytes and the third
    // brings 21, past 20, so column 3 is named.
    const std::vector<limit_case> cases = {
        {"a,b\n123456789,c\n", syntax_error::kind::field_too_long, 2, 1},
        {"a,\"12345\n6789\"\n", syntax_error::kind::field_too_long, 1, 2},
        {"a,\"12\"\"34\"\"567\"\n", syntax_error::kind::field_too_long, 1, 2},
        {"a,b,c\nd,e,f,g\n", syntax_error::kind::too_many_fields, 2, 4},
        {"a\n1234567,1234567,1234567\n", syntax_error::kind::record_too_long, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t seen = 0;
        const auto error = read_records(
            c.text, ',',
            [&](const record&) {
                ++seen;
                return true;
            },
            bounds);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->what, c.what);
        EXPECT_EQ(error->line, c.line);
        EXPECT_EQ(error->column, c.column);
        EXPECT_EQ(seen, c.line - 1);  // the records before it, not the one past the limit
    }
    // At the limits exactly, all is read.
    EXPECT_FALSE(read_records(
        "12345678,b,c\n", ',', [](const record&) { return true; }, bounds));
}

}  // namespace
