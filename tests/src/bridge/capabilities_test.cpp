// The window's capability set: exactly the granted commands, nothing the page must not reach.
#include "lib/bridge/capabilities.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tandura::bridge {
namespace {

TEST(capability_set, holds_102_distinct_facility_commands) {
    const auto set = capability_set();
    EXPECT_EQ(set.size(), 102u);
    EXPECT_EQ(std::set<std::string_view>(set.begin(), set.end()).size(), set.size());
    for (const auto name : set) {
        EXPECT_TRUE(is_facility_command(name)) << name;
        EXPECT_NE(name.find('|'), std::string_view::npos) << name;
    }
}

TEST(capability_set, grants_the_commands_the_interface_relies_on) {
    for (const char* name : {"plugin:shell|spawn",
                             "plugin:shell|stdin_write",
                             "plugin:shell|kill",
                             "plugin:sql|load",
                             "plugin:sql|execute",
                             "plugin:sql|select",
                             "plugin:sql|close",
                             "plugin:event|listen",
                             "plugin:event|unlisten",
                             "plugin:event|emit",
                             "plugin:event|emit_to",
                             "plugin:window|destroy",
                             "plugin:path|resolve_directory",
                             "plugin:path|join",
                             "plugin:app|version",
                             "plugin:opener|open_url",
                             "plugin:opener|reveal_item_in_dir",
                             "plugin:resources|close",
                             "plugin:window|internal_toggle_maximize",
                             "plugin:webview|internal_toggle_devtools",
                             "plugin:menu|set_as_help_menu_for_nsapp",
                             "plugin:tray|set_icon_with_as_template",
                             "plugin:image|rgba"}) {
        EXPECT_TRUE(is_allowed(name)) << name;
    }
}

TEST(capability_set, refuses_program_execution_setters_closing_and_window_creation) {
    for (const char* name :
         {"plugin:shell|execute", "plugin:shell|open", "plugin:window|set_size", "plugin:window|set_title",
          "plugin:window|close", "plugin:window|create", "plugin:webview|create_webview_window",
          "plugin:webview|set_webview_size", "plugin:window|set_always_on_top", "plugin:fs|read_file",
          "plugin:http|fetch", "plugin:sql|load ", "PLUGIN:shell|spawn", "greet", "reference_snapshot"}) {
        EXPECT_FALSE(is_allowed(name)) << name;
    }
}

}  // namespace
}  // namespace tandura::bridge
