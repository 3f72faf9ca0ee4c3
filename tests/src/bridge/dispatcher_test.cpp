// Dispatch: the order of checks, and one answer per call whatever the handler does.
#include "lib/bridge/dispatcher.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "lib/commands/greet.hpp"
#include "support/captured_reply.hpp"

namespace tandura::bridge {
namespace {

using testing::capture;
using testing::captured_answers;

// Drives the dispatcher with message texts and with handlers that behave well or badly, and checks
// that each call yields one answer. The fixture registers greet and two counting handlers, one
// refused and one allowed, so `runs` tells whether a refused command was executed. run() sends a
// text through parsing, capability check, command lookup and handler, then returns the captured
// answer. Tests add their own handlers to the same registry before calling it.
struct dispatch_fixture : ::testing::Test {
    command_registry registry;
    int runs = 0;

    void SetUp() override {
        commands::register_greet_command(registry);
        // Registered but outside the capability set: must still never run.
        registry.add("plugin:shell|execute", [this](const json&, const reply& r) {
            ++runs;
            r.ok("ran");
        });
        registry.add("plugin:app|version", [this](const json&, const reply& r) {
            ++runs;
            r.ok("0.1.1");
        });
    }

    // The count is checked here, so every test that uses this helper also checks for exactly one
    // answer.
    captured_answers::answer run(const std::string& text) const {
        auto answers = std::make_shared<captured_answers>();
        dispatcher(registry).dispatch_text(text, capture(answers));
        EXPECT_EQ(answers->count(), 1U) << text;
        return answers->only();
    }
};

TEST_F(dispatch_fixture, checks_capability_then_command_then_arguments_each_with_its_own_error) {
    const struct {
        std::string message;
        bool ok;
        std::string error_contains;
    } cases[] = {
        {R"({"cmd": "plugin:shell|execute", "args": {"program": "sh"}})", false, "not allowed"},
        {R"({"cmd": "plugin:window|set_size"})", false, "not allowed"},
        {R"({"cmd": "plugin:tray|new"})", false, "plugin:tray|new not allowed"},
        {R"({"cmd": "no_such_command"})", false, "command no_such_command not found"},
        {R"({"cmd": "greet"})", false, "invalid args `name` for command `greet`"},
        {R"({"cmd": "greet", "args": {"name": 7}})", false, "invalid args `name` for command `greet`"},
        {R"({"cmd": "plugin:app|version"})", true, ""},
        {"not json", false, "not JSON"},
    };
    for (const auto& c : cases) {
        const auto answer = run(c.message);
        EXPECT_EQ(answer.ok, c.ok) << c.message;
        if (!c.ok) {
            // An assertion, because reading a non-string value as a string below would throw and
            // hide which message failed.
            ASSERT_TRUE(answer.value.is_string()) << c.message;
            EXPECT_NE(answer.value.get<std::string>().find(c.error_contains), std::string::npos)
                << answer.value.get<std::string>();
        }
    }
    // Only plugin:app|version raises the counter; greet does not touch it, and a run of
    // plugin:shell|execute would have made it 2.
    EXPECT_EQ(runs, 1);  // only the allowed, known command ran
}

TEST_F(dispatch_fixture, answers_once_when_a_handler_answers_twice_never_or_throws) {
    // The first answer wins: the value stays 1 and the later failure is dropped.
    registry.add("twice", [](const json&, const reply& r) {
        r.ok(1);
        r.fail("second");
    });
    registry.add("never", [](const json&, const reply&) {});
    // The call carries no arguments, so at() throws a JSON exception, which the caller sees as an
    // argument error naming the command.
    registry.add("throws", [](const json& args, const reply&) { (void)args.at("missing").get<int>(); });
    // An exception after the answer must not turn a success already sent into a failure.
    registry.add("throws_after_answer", [](const json&, const reply& r) {
        r.ok(1);
        throw std::runtime_error("late");
    });

    EXPECT_EQ(run(R"({"cmd": "twice"})").value, json(1));
    const auto never = run(R"({"cmd": "never"})");
    EXPECT_FALSE(never.ok);
    EXPECT_EQ(never.value, json("command ended without an answer"));
    const auto thrown = run(R"({"cmd": "throws"})");
    EXPECT_FALSE(thrown.ok);
    EXPECT_NE(thrown.value.get<std::string>().find("invalid args for command `throws`"), std::string::npos);
    EXPECT_TRUE(run(R"({"cmd": "throws_after_answer"})").ok);
}

// Engines are counted and ended per page: a handler must see the page whatever wraps the answer.
TEST_F(dispatch_fixture, the_handler_sees_the_page_that_made_the_call) {
    page_id seen = 0;
    registry.add("whose", [&seen](const json&, const reply& r) {
        seen = r.page();
        r.fail("refused, so the answer is logged on its way");
    });
    // Page 0 follows 7, so `seen` must really be written to pass. The last number is above
    // 4294967295 and would be cut short by any 32-bit step on the way.
    for (const page_id page : {page_id{7}, page_id{0}, page_id{12345678901}}) {
        dispatcher(registry).dispatch_text(R"({"cmd": "whose"})",
                                           reply([](bool, const std::string&) {}, page));
        EXPECT_EQ(seen, page);
    }
}

TEST_F(dispatch_fixture, answers_once_when_the_answer_comes_from_other_threads) {
    registry.add("racing", [](const json&, const reply& r) {
        std::vector<std::thread> threads;
        threads.reserve(8);
        // Each thread holds its own copy of the reply, and all are joined before the handler
        // returns. Which of the eight values wins is not fixed, so the test below checks success
        // but not the value.
        for (int i = 0; i < 8; ++i) threads.emplace_back([r, i] { r.ok(i); });
        for (auto& t : threads) t.join();
    });
    const auto answer = run(R"({"cmd": "racing"})");
    EXPECT_TRUE(answer.ok);
}

TEST(greet, returns_one_sentence_holding_the_name_unchanged) {
    // Quotes, markup, a line feed and non-ASCII letters must come through unchanged. For the empty
    // name the search below matches trivially, so the comparison with greeting() carries that
    // case.
    for (const std::string name :
         {"Ana", "", "Nguyễn Thị Hoa", "O'Brien \"the\" <b>", "稲 breeder", "a\nb"}) {
        command_registry registry;
        commands::register_greet_command(registry);
        auto answers = std::make_shared<captured_answers>();
        dispatcher(registry).dispatch({"greet", json{{"name", name}}}, capture(answers));
        const auto answer = answers->only();
        ASSERT_TRUE(answer.ok) << name;
        const auto text = answer.value.get<std::string>();
        EXPECT_NE(text.find(name), std::string::npos) << text;
        EXPECT_EQ(text, commands::greeting(name));
        EXPECT_EQ(text.back(), '.');
    }
}

}  // namespace
}  // namespace tandura::bridge
