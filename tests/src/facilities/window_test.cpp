// Window commands: destroy ends the window, queries answer from its state, and serve mode has none.
#include <gtest/gtest.h>

#include "lib/bridge/dispatcher.hpp"
#include "lib/facilities/app/app_commands.hpp"
#include "lib/facilities/window/window_commands.hpp"
#include "lib/facilities/window/window_slot.hpp"
#include "support/captured_reply.hpp"

namespace tandura::facilities {
namespace {

using bridge::json;

// Tests the window and app commands with a fake window in place of a real one. Commands go through
// the dispatcher to the window_slot, which forwards to the attached window or, when none is
// attached, runs its callback for destroy and makes a query fail. The fake counts destroy calls
// and answers fixed facts, so tests can see which way a command went.
struct fake_window final : window_control {
    int destroyed = 0;
    std::optional<window_facts> facts() const override {
        window_facts f;
        f.title = "Tandura";
        // Inner sizes are logical here; the command multiplies them by scale_factor before it
        // answers.
        f.inner_width = 1280;
        f.inner_height = 800;
        f.scale_factor = 2.0;
        f.visible = true;
        return f;
    }
    void destroy() override { ++destroyed; }
    bool toggle_maximize() override { return true; }
};

struct window_fixture : ::testing::Test {
    // Counts runs of the slot's callback, which stands for ending the process when there is no
    // window.
    int ended_without_window = 0;
    window_slot slot{[this] { ++ended_without_window; }};
    bridge::command_registry registry;
    void SetUp() override {
        register_window_commands(registry, slot);
        register_app_commands(registry);
    }
    testing::captured_answers::answer call(const std::string& cmd, json args = json::object()) {
        auto answers = std::make_shared<testing::captured_answers>();
        bridge::dispatcher(registry).dispatch({cmd, std::move(args)}, testing::capture(answers));
        return answers->only();
    }
};

TEST_F(window_fixture, destroy_ends_the_window_or_without_one_the_process) {
    fake_window window;
    slot.attach(&window);
    // A label other than main is refused before the window is touched, as the unchanged counter
    // shows.
    EXPECT_FALSE(call("plugin:window|destroy", {{"label", "other"}}).ok);
    EXPECT_EQ(window.destroyed, 0);
    EXPECT_TRUE(call("plugin:window|destroy", {{"label", "main"}}).ok);
    EXPECT_EQ(window.destroyed, 1);

    // Detaching selects the path without a window. It also matters because the local window is
    // destroyed before the fixture's slot.
    slot.attach(nullptr);
    // The label may be left out.
    EXPECT_TRUE(call("plugin:window|destroy").ok);
    EXPECT_EQ(ended_without_window, 1);
}

TEST_F(window_fixture, queries_answer_from_the_window_state_in_physical_pixels) {
    fake_window window;
    slot.attach(&window);
    EXPECT_EQ(call("plugin:window|title").value, "Tandura");
    // 1280 by 800 at a scale of 2.0 gives 2560 by 1600.
    EXPECT_EQ(call("plugin:window|inner_size").value, json({{"width", 2560}, {"height", 1600}}));
    EXPECT_EQ(call("plugin:window|scale_factor").value, 2.0);
    EXPECT_EQ(call("plugin:window|is_visible").value, true);
    EXPECT_EQ(call("plugin:window|get_all_windows").value, json({"main"}));

    slot.attach(nullptr);
    const auto none = call("plugin:window|title");
    EXPECT_FALSE(none.ok);
    EXPECT_NE(none.value.get<std::string>().find("serve mode"), std::string::npos);
}

// No window is attached in this test, so these answers do not depend on the slot. The version is a
// literal and has to be changed along with the application's.
TEST_F(window_fixture, app_identity_is_compiled_in) {
    EXPECT_EQ(call("plugin:app|version").value, "0.1.1");
    EXPECT_EQ(call("plugin:app|name").value, "Tandura");
    EXPECT_EQ(call("plugin:app|identifier").value, "com.tandura.desktop");
}

}  // namespace
}  // namespace tandura::facilities
