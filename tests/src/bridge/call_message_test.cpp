// Call messages: what is refused before parsing, the shape of a call, and a raw argument after the header.
#include "lib/bridge/call_message.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tandura::bridge {
namespace {

// Exercises parse_call, which turns one text message into a command name and an argument object. A
// message is either a single JSON object or a JSON header, a line feed and raw text, where the
// header's `body` names the argument that receives the text. The helpers build bracket nests of a
// chosen depth and place them inside an otherwise valid call, so that a refusal can be put down to
// depth alone.
std::string nested(std::size_t depth, std::string_view inner = "") {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

std::string call_with_values(const std::string& values) {
    return R"({"cmd":"plugin:sql|execute","args":{"db":"sqlite:tandura.db","query":"x","values":)" + values +
           "}}";
}

TEST(parse_call, refuses_messages_that_are_not_a_call) {
    const struct {
        std::string text;
        std::string error_contains;
    } cases[] = {
        {"nope", "not JSON"},
        {"", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {"\"greet\"", "not a JSON object"},
        {"{}", "names no command"},
        {R"({"cmd": 3})", "names no command"},
        {R"({"cmd": ""})", "names no command"},
        {R"({"cmd": "greet", "args": [1]})", "not an object"},
        {std::string(k_max_message_bytes + 1, ' '), "larger than"},
    };
    // The oversized message is all spaces, which is not JSON either. Expecting "larger than" for
    // it therefore shows that the size is checked before the text is parsed.
    for (const auto& c : cases) {
        auto parsed = parse_call(c.text);
        // Only the first 40 characters are printed, which keeps the oversized case out of the test
        // log.
        ASSERT_FALSE(parsed) << c.text.substr(0, 40);
        EXPECT_NE(parsed.failure().message.find(c.error_contains), std::string::npos)
            << parsed.failure().message;
    }
}

TEST(parse_call, accepts_a_command_with_or_without_arguments) {
    auto with = parse_call(R"({"cmd": "greet", "args": {"name": "Ana"}})");
    ASSERT_TRUE(with);
    EXPECT_EQ(with.value().cmd, "greet");
    EXPECT_EQ(with.value().args, json({{"name", "Ana"}}));
    // Missing and null arguments both become an empty object. The last two texts hold line feeds
    // inside and after the JSON, and neither may be mistaken for a header followed by a raw part.
    for (const char* text : {R"({"cmd": "greet"})", R"({"cmd": "greet", "args": null})",
                             "{\n  \"cmd\": \"greet\"\n}", "{\"cmd\": \"greet\"}\n"}) {
        auto without = parse_call(text);
        ASSERT_TRUE(without) << text;
        EXPECT_EQ(without.value().args, json::object());
    }
}

// Deep input used to overflow the stack when the argument was copied or written out.
TEST(parse_call, refuses_nesting_deeper_than_the_limit_without_recursing_into_it) {
    const std::string refused_text = "bridge message refused: nested deeper than 64 levels";
    // The two enclosing objects add to the count, so a nest of 65 reaches level 67. The second
    // text ends in an object, which shows that braces count as well as square brackets, and the
    // third puts the nest in another command's argument.
    for (const std::size_t depth : {std::size_t{65}, std::size_t{50'000}, std::size_t{1'000'000}}) {
        for (const std::string& text :
             {call_with_values(nested(depth)), call_with_values("[" + nested(depth - 1, "{\"a\":1}") + "]"),
              R"({"cmd":"plugin:event|emit","args":{"event":"x","payload":)" + nested(depth) + "}}"}) {
            auto parsed = parse_call(text);
            ASSERT_FALSE(parsed) << depth;
            EXPECT_EQ(parsed.failure().message, refused_text);
        }
    }
    // The whole message counts: a call and its argument object are two levels of it.
    EXPECT_TRUE(parse_call(call_with_values(nested(62))));
    // 63 levels and the two enclosing objects make 65, one too many, while the 62 above make
    // exactly 64.
    EXPECT_FALSE(parse_call(call_with_values(nested(63))));
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(parse_call(call_with_values("[\"" + nested(1000) + "\\\"[[[\"]")));
}

TEST(parse_call, carries_the_named_argument_raw_after_the_header_line) {
    // Escaped quotes, backslashes and unclosed brackets would show up any unescaping or depth
    // count applied to the raw part.
    const std::string line =
        R"({"request_id":"tandura-1","operation":"metadata","note":"a \"quoted\" \\ [[[ text"})";
    auto parsed = parse_call(R"({"cmd":"plugin:shell|stdin_write","args":{"pid":7},"body":"buffer"})"
                             "\n" +
                             line + "\n");
    ASSERT_TRUE(parsed) << parsed.failure().message;
    EXPECT_EQ(parsed.value().cmd, "plugin:shell|stdin_write");
    // The raw text joins the arguments already in the header, and its final line feed is kept.
    EXPECT_EQ(parsed.value().args, json({{"pid", 7}, {"buffer", line + "\n"}}));

    // The raw part is never parsed: it may be anything, however deep.
    auto deep = parse_call(R"({"cmd":"c","body":"buffer"})"
                           "\n" +
                           nested(100'000) + "\nnot json");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep.value().args["buffer"], nested(100'000) + "\nnot json");
    // A header that ends in a line feed with nothing after it gives an empty argument, not a
    // missing one.
    auto empty = parse_call(R"({"cmd":"c","body":"buffer"})"
                            "\n");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.value().args, json({{"buffer", ""}}));
}

TEST(parse_call, refuses_a_raw_argument_it_cannot_place) {
    const struct {
        std::string header;
        std::string error_contains;
    } cases[] = {
        {R"({"cmd":"c","body":""})", "`body` of command `c` does not name an argument"},
        {R"({"cmd":"c","body":7})", "`body` of command `c` does not name an argument"},
        {R"({"cmd":"c","args":{"buffer":"x"},"body":"buffer"})",
         "argument `buffer` of command `c` is given twice"},
        {R"({"body":"buffer"})", "names no command"},
        {R"({"cmd":"c","args":[],"body":"buffer"})", "not an object"},
    };
    for (const auto& c : cases) {
        // Each header is followed by a real raw part, so the refusal comes from the header. The
        // third case must not let the raw text silently replace an argument already given.
        auto parsed = parse_call(c.header + "\nraw");
        ASSERT_FALSE(parsed) << c.header;
        EXPECT_NE(parsed.failure().message.find(c.error_contains), std::string::npos)
            << parsed.failure().message;
    }
}

}  // namespace
}  // namespace tandura::bridge
