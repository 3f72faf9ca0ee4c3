// The window's grants follow the commands the host registers: what has a handler and is not refused runs,
// anything else is refused before it runs, with its own text.
#include "lib/bridge/capabilities.hpp"

#include <gtest/gtest.h>

#include "lib/bridge/dispatcher.hpp"
#include "lib/commands/greet.hpp"
#include "lib/facilities/app/app_commands.hpp"
#include "lib/facilities/window/window_commands.hpp"
#include "lib/facilities/window/window_slot.hpp"
#include "support/captured_reply.hpp"

namespace tandura::bridge {
namespace {

using testing::capture;
using testing::captured_answers;

// Checks that a window can run a command only when a handler is registered for it and it is not on
// the refused side. SetUp registers the real greet, app and window commands, then adds handlers
// for six commands that must stay out of reach. Tests send calls through a dispatcher and compare
// the answer with is_granted and with a counter that those six handlers raise. A refusal therefore
// has to come from the capability check, not from a missing handler.
struct grants : ::testing::Test {
    command_registry registry;
    facilities::window_slot window{nullptr};
    int refused_ran = 0;

    void SetUp() override {
        commands::register_greet_command(registry);
        facilities::register_app_commands(registry);
        facilities::register_window_commands(registry, window);
        // Exist, with handlers, but the window must never reach them.
        for (const char* name :
             {"plugin:shell|execute", "plugin:shell|open", "plugin:window|close", "plugin:window|set_size",
              "plugin:webview|set_webview_size", "plugin:webview|create_webview_window"}) {
            // A handler that did run would show twice: as a successful answer and in the counter.
            // It captures the fixture, which owns the registry and so lives as long as the
            // handler.
            registry.add(name, [this](const json&, const reply& r) {
                ++refused_ran;
                r.ok("ran");
            });
        }
    }

    // Passes a ready-made call, so message parsing has no part in these results.
    captured_answers::answer call(const std::string& cmd, json args = json::object()) const {
        auto answers = std::make_shared<captured_answers>();
        dispatcher(registry).dispatch({cmd, std::move(args)}, capture(answers));
        return answers->only();
    }
};

TEST_F(grants, a_command_that_exists_but_is_not_granted_is_refused_and_never_runs) {
    for (const char* name :
         {"plugin:shell|execute", "plugin:shell|open", "plugin:window|close", "plugin:window|set_size",
          "plugin:webview|set_webview_size", "plugin:webview|create_webview_window"}) {
        const auto answer = call(name);
        EXPECT_FALSE(answer.ok) << name;
        EXPECT_EQ(answer.value,
                  std::string(name) + " not allowed: it is outside the capability set of the window `main`");
        EXPECT_FALSE(is_granted(registry, name)) << name;
    }
    // Checked after all six calls, since an answer of "not allowed" alone would not prove that the
    // handler stayed idle.
    EXPECT_EQ(refused_ran, 0);
}

TEST_F(grants, a_command_without_a_handler_is_not_granted_and_an_unknown_own_command_is_not_found) {
    // Menus, trays and the like have no handler on this platform, so the window has no grant for them.
    for (const char* name : {"plugin:tray|new", "plugin:menu|set_as_help_menu_for_nsapp",
                             "plugin:fs|read_file", "plugin:window|set_title ", "PLUGIN:shell|spawn"}) {
        // The last two names differ from a plausible command only by a trailing space or by letter
        // case, and neither may be matched loosely.
        const auto answer = call(name);
        EXPECT_FALSE(answer.ok) << name;
        const std::string text = answer.value.get<std::string>();
        // The expected wording follows is_facility_command: facility names are "not allowed",
        // other names "not found".
        EXPECT_NE(text.find(is_facility_command(name) ? "not allowed" : "not found"), std::string::npos)
            << text;
    }
    EXPECT_EQ(call("no_such_command").value, "command no_such_command not found");
}

TEST_F(grants, a_granted_command_runs_and_checks_its_own_arguments) {
    EXPECT_TRUE(is_granted(registry, "plugin:app|version"));
    EXPECT_TRUE(call("plugin:app|version").ok);
    // With the grant in place, the error now comes from the argument check, which words a missing
    // key and a wrong type differently.
    const auto missing = call("greet");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.value, "invalid args `name` for command `greet`: command is missing required key");
    const auto mistyped = call("greet", {{"name", 7}});
    EXPECT_FALSE(mistyped.ok);
    EXPECT_EQ(mistyped.value, "invalid args `name` for command `greet`: expected a string");
}

}  // namespace
}  // namespace tandura::bridge
