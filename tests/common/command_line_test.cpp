// The command-line helper: options reach their targets in either spelling, and every mistake is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/command_line.hpp"

namespace tandura::cli {
namespace {

// Drives the parser through a small made-up tool with a flag, a text option and a number whose
// handler can refuse its value. `make` ties a parser to an `options` object, `parse` writes into
// that object and says whether to run, show help or show the version, and the tests then inspect
// both. Refusals are compared by their exact text, so a reworded message fails here.
struct options {
    bool serve = false;
    std::string out;
    std::uint64_t count = 1;
};

// The count handler keeps a reference to `target`, so the object must outlive the parser; callers
// declare it first and use the parser as a temporary.
parser make(options& target) {
    parser p("tool", "[--serve] [--out PATH] [--count N]", "A tool for tests.");
    p.flag("serve", "serve", target.serve)
        .text("out", "PATH", "where to write", target.out)
        .option("count", "N", "how many",
                [&target](const std::string& value) -> status {
                    auto n = parse_unsigned("--count", value, 1, 10);
                    // A refused value returns before the assignment, so `target.count` keeps what
                    // it had, and the handler's message is the one `parse` reports.
                    if (!n) return n.failure();
                    target.count = n.value();
                    return success();
                })
        .alias("-h", "help");
    return p;
}

TEST(command_line, options_reach_their_targets_in_either_spelling) {
    options o;
    const auto asked = make(o).parse({"--serve", "--out", "a b", "--count=7"});
    ASSERT_TRUE(asked) << asked.failure().message;
    EXPECT_EQ(asked.value(), request::run);
    EXPECT_TRUE(o.serve);
    EXPECT_EQ(o.out, "a b");
    EXPECT_EQ(o.count, 7U);

    options dashes;
    ASSERT_TRUE(make(dashes).parse({"--out", "--count"}));  // a value is taken as given, dashes and all
    EXPECT_EQ(dashes.out, "--count");

    options equals;
    // Only the first equals sign separates name from value: the rest, `x=y`, belongs to the value.
    ASSERT_TRUE(make(equals).parse({"--out=x=y"}));
    EXPECT_EQ(equals.out, "x=y");
}

TEST(command_line, help_and_version_are_understood_and_help_wins) {
    // No arguments at all means run. The last two rows swap the order of the same two options, so
    // help wins by rank and not by position.
    const struct {
        std::vector<std::string> arguments;
        request expected;
    } cases[] = {
        {{}, request::run},
        {{"--help"}, request::help},
        {{"-h"}, request::help},
        {{"--version"}, request::version},
        {{"--version", "--help"}, request::help},
        {{"--help", "--version"}, request::help},
    };
    for (const auto& c : cases) {
        options o;
        const auto asked = make(o).parse(c.arguments);
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked.value(), c.expected) << testing::PrintToString(c.arguments);
    }
}

TEST(command_line, mistakes_are_refused_with_a_message_naming_them) {
    // A number too large for 64 bits is reported as out of range with its digits as typed, while a
    // sign, a trailing letter or a leading space makes it malformed. The last row shows that
    // `--help` does not end the checking: a later unknown argument still fails the whole call.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--frobnicate"}, "unknown argument: --frobnicate"},
        {{"serve"}, "unknown argument: serve"},
        {{"-s"}, "unknown argument: -s"},
        {{"--out"}, "--out needs a value"},
        {{"--out", ""}, "--out needs a non-empty value"},
        {{"--out="}, "--out needs a non-empty value"},
        {{"--serve=yes"}, "--serve takes no value"},
        {{"--help=1"}, "--help takes no value"},
        {{"--count", "0"}, "--count must be between 1 and 10, got 0"},
        {{"--count", "-1"}, "--count needs a non-negative integer, got \"-1\""},
        {{"--count", "3x"}, "--count needs a non-negative integer, got \"3x\""},
        {{"--count", " 3"}, "--count needs a non-negative integer, got \" 3\""},
        {{"--count", "99999999999999999999999"},
         "--count must be between 1 and 10, got 99999999999999999999999"},
        {{"--help", "--bad"}, "unknown argument: --bad"},
    };
    for (const auto& c : cases) {
        options o;
        const auto asked = make(o).parse(c.arguments);
        ASSERT_FALSE(asked) << testing::PrintToString(c.arguments);
        EXPECT_EQ(asked.failure().code, "argument");
        EXPECT_EQ(asked.failure().message, c.message);
    }
}

TEST(command_line, usage_lists_every_option_with_the_built_in_two_last_then_the_epilogue) {
    options o;
    // Descriptions line up two spaces after the widest left part: `--out PATH` and `--help, -h`
    // are both 10 characters, so `--serve` is followed by five spaces.
    EXPECT_EQ(make(o).usage(),
              "Usage: tool [--serve] [--out PATH] [--count N]\n"
              "A tool for tests.\n"
              "\n"
              "Options:\n"
              "  --serve     serve\n"
              "  --out PATH  where to write\n"
              "  --count N   how many\n"
              "  --help, -h  show this help and exit\n"
              "  --version   show the version and exit\n");
    // One blank line sets the epilogue off, and its own text follows unchanged.
    EXPECT_TRUE(make(o)
                    .epilogue("Files:\n  a  b\n")
                    .usage()
                    .ends_with("show the version and exit\n\nFiles:\n  a  b\n"));
}

}  // namespace
}  // namespace tandura::cli
