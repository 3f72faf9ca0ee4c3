// The streaming JSON writer: what it escapes, how it repairs invalid UTF-8, and numbers that read back
// exactly.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/json_text.hpp"

namespace tandura::json_text {
namespace {

// The writer appends to its argument, so starting from an empty string makes the returned text
// exactly one literal, including its surrounding quotes.
std::string string_literal(std::string_view text) {
    std::string out;
    append_string(out, text);
    return out;
}

// Expected literals are mostly raw strings, so a backslash in them is a real output character. The
// three-byte case gives its length explicitly, because a view built from a plain C string would
// end at the leading zero byte. Slash, 0x7F and multi-byte UTF-8 must come through unchanged.
TEST(json_text, escapes_quotes_backslashes_and_control_characters_only) {
    const struct {
        std::string_view text;
        std::string_view literal;
    } cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\path", R"("C:\\path")"},
        {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
        {std::string_view("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"/ and \x7f stay", "\"/ and \x7f stay\""},
        {"Padi \xE2\x80\x94 \xF0\x9F\x8C\xBE", "\"Padi \xE2\x80\x94 \xF0\x9F\x8C\xBE\""},
    };
    for (const auto& c : cases) EXPECT_EQ(string_literal(c.text), c.literal) << c.text;
}

TEST(json_text, finds_and_replaces_each_invalid_utf8_sequence) {
    const struct {
        std::string_view bytes;
        // Byte offset of the first bad sequence, or no value when the whole text is valid. In
        // "abcdefgh\xFF" the eight ASCII bytes occupy offsets 0 to 7, so the answer is 8.
        std::optional<std::size_t> first_invalid;
        // EF BF BD is the UTF-8 form of U+FFFD. The repair writes one for each rejected byte, not
        // one per sequence: the truncated pair E2 82 becomes two replacements, and the three bytes
        // of the surrogate half become three.
        std::string_view repaired;
    } cases[] = {
        {"ascii only, longer than eight bytes", std::nullopt, "ascii only, longer than eight bytes"},
        {"caf\xC3\xA9", std::nullopt, "caf\xC3\xA9"},
        {"abcdefgh\xFF", 8, "abcdefgh\xEF\xBF\xBD"},
        {"\xC0\xAF", 0, "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong '/'
        {"x\xED\xA0\x80", 1, "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                // surrogate half
        {"\xF4\x90\x80\x80", 0, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
        {"ok\xE2\x82", 2, "ok\xEF\xBF\xBD\xEF\xBF\xBD"},                              // truncated at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_invalid_utf8(c.bytes), c.first_invalid) << c.bytes;
        EXPECT_EQ(to_valid_utf8(c.bytes), c.repaired) << c.bytes;
    }
    // Repair and escaping must both happen in one call: the quote gains a backslash, the byte FF
    // becomes U+FFFD, and the result is still wrapped in quotes.
    std::string lossy;
    append_string_lossy(lossy, "a\"\xFF");
    EXPECT_EQ(lossy, "\"a\\\"\xEF\xBF\xBD\"");
}

TEST(json_text, numbers_are_shortest_text_that_reads_back_exactly) {
    for (const double value : {0.0, -0.0, 0.1, 1.0 / 3.0, 8512.25, -1e-300, 1.7976931348623157e308}) {
        std::string out;
        append_real(out, value);
        // The comparison has no tolerance, since shortest text is acceptable only if it parses
        // back to the same double.
        EXPECT_EQ(std::stod(out), value) << out;
    }
    // All numbers go into one buffer, which also shows that each call appends without clearing. A
    // whole double is written without a fraction, and NaN and infinity become null because JSON
    // has no form for them.
    std::string text;
    append_real(text, 8500.0);
    text += ',';
    append_real(text, 0.1);
    text += ',';
    append_real(text, std::numeric_limits<double>::quiet_NaN());
    text += ',';
    append_real(text, -std::numeric_limits<double>::infinity());
    text += ',';
    // The two integer extremes need separate functions: the largest unsigned value does not fit in
    // a signed 64-bit integer.
    append_integer(text, std::numeric_limits<std::int64_t>::min());
    text += ',';
    append_unsigned(text, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(text, "8500,0.1,null,null,-9223372036854775808,18446744073709551615");
}

TEST(json_text, a_document_is_written_as_nlohmann_reads_it) {
    // The default nlohmann object keeps its keys sorted, so input order b, a, c is written as a,
    // b, c.
    const auto document = nlohmann::json::parse(R"({"b":[1,-2,3.5,true,null],"a":{"nested":"x\ny"},"c":""})");
    std::string out;
    append_value(out, document);
    EXPECT_EQ(out, R"({"a":{"nested":"x\ny"},"b":[1,-2,3.5,true,null],"c":""})");
    EXPECT_EQ(nlohmann::json::parse(out), document);
}

// Brackets inside strings must not count, even after an escaped quote. In the fourth case the
// outer array and the object give 2, whatever the strings contain.
TEST(json_text, nesting_depth_counts_brackets_outside_strings_and_stops_past_the_limit) {
    const struct {
        std::string_view text;
        std::size_t depth;
    } cases[] = {
        {"12", 0},
        {"[]", 1},
        {R"({"a":[1,{"b":[]}],"c":{}})", 4},
        {R"(["[[[[", "\"[[[", {"k": "}]}"}])", 2},
        {"[[[]][[[]]]]", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(nesting_depth(c.text, 64), c.depth) << c.text;
    // With a limit of 64 the result is 65, one past it, so a caller can tell "too deep" from
    // "exactly at the limit" without a scan of the million brackets.
    const std::string deep(1'000'000, '[');
    EXPECT_EQ(nesting_depth(deep, 64), 65u) << "counting stops once past the limit";
}

TEST(json_text, a_value_nested_far_deeper_than_a_stack_allows_is_written_whole) {
    // Built and freed without recursion (nlohmann frees iteratively); written by the writer under test.
    constexpr std::size_t depth = 200000;
    nlohmann::json deep = nlohmann::json::object({{"leaf", 1}});
    for (std::size_t i = 0; i < depth; ++i) {
        nlohmann::json outer = i % 2 == 0 ? nlohmann::json::array() : nlohmann::json::object();
        if (outer.is_array()) {
            // Moving keeps each step cheap; a copy would duplicate the whole tree built so far for
            // every added level.
            outer.push_back(std::move(deep));
        } else {
            outer["k"] = std::move(deep);
        }
        deep = std::move(outer);
    }
    std::string out;
    append_value(out, deep);
    std::string expected;
    // The last wrapper added is the outermost, so openings run from the highest index down and
    // closings run from 0 up. Index 199999 is odd, so the text begins with an object.
    for (std::size_t i = depth; i-- > 0;) expected += i % 2 == 0 ? "[" : "{\"k\":";
    expected += R"({"leaf":1})";
    for (std::size_t i = 0; i < depth; ++i) expected += i % 2 == 0 ? "]" : "}";
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace tandura::json_text
