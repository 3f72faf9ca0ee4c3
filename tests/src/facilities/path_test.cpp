// Path commands: lexical operations and the application's directories.
#include <gtest/gtest.h>

#include <map>

#include "lib/bridge/dispatcher.hpp"
#include "lib/facilities/path/directories.hpp"
#include "lib/facilities/path/path_commands.hpp"
#include "lib/facilities/path/path_operations.hpp"
#include "support/captured_reply.hpp"
#include "support/recording_sink.hpp"

namespace tandura::facilities {
namespace {

using bridge::json;

// Checks path handling in three layers: pure text operations on paths, the application's
// directories worked out from environment variables, and the bridge command that turns a directory
// name into a path. The environment is a map wrapped in a lookup function, so results do not
// depend on the variables of the machine running the tests. The same lookup builds the host paths
// and is then handed to the command registration, so both see the same values. A name missing from
// the map reads as an unset variable, which is how the fallbacks are reached.
env_lookup fake_environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

// An absolute part discards what came before it, so "/a" and "/b" give "/b". Empty parts are
// skipped, and no parts at all give "." instead of an empty string. A ".." cancels the part before
// it: "a" with "../b" becomes "a/../b" and then "b".
TEST(path_operations, join_and_normalize) {
    const struct {
        std::vector<std::string> parts;
        std::string joined;
    } cases[] = {
        {{"/opt/tandura", "_internal", "bundles", "final-v1"}, "/opt/tandura/_internal/bundles/final-v1"},
        {{"/a/", "b/", "./c/"}, "/a/b/c"},
        {{"a", "../b"}, "b"},
        {{"/a", "/b"}, "/b"},
        {{"a", ""}, "a"},
        {{}, "."},
    };
    for (const auto& c : cases) EXPECT_EQ(paths::join(c.parts), c.joined);
    EXPECT_EQ(paths::normalize("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(paths::normalize(""), ".");
    EXPECT_EQ(paths::normalize("/"), "/");
    // The parts are applied to the base in order: "/work/x/../y" shortens to "/work/y".
    EXPECT_EQ(paths::resolve("/work", {"x", "../y"}), "/work/y");
}

TEST(path_operations, name_parts) {
    EXPECT_EQ(paths::basename("/data/tandura.db", std::nullopt).value(), "tandura.db");
    EXPECT_EQ(paths::basename("/data/tandura.db", ".db").value(), "tandura");
    EXPECT_EQ(paths::basename("/data/dir/", std::nullopt).value(), "dir");
    // The suffix is not cut when it is the whole name, because that would leave an empty name.
    EXPECT_EQ(paths::basename(".db", ".db").value(), ".db");
    // The root has no last part, so the result is a failure and not an empty string.
    EXPECT_FALSE(paths::basename("/", std::nullopt));
    EXPECT_EQ(paths::dirname("/data/tandura.db").value(), "/data");
    EXPECT_EQ(paths::dirname("/data").value(), "/");
    EXPECT_EQ(paths::dirname("file").value(), ".");
    // The extension comes back without its dot, and a name without one is a failure, as the next
    // line shows.
    EXPECT_EQ(paths::extname("/data/tandura.db").value(), "db");
    EXPECT_FALSE(paths::extname("/data/README"));
    EXPECT_TRUE(paths::is_absolute("/x"));
    EXPECT_FALSE(paths::is_absolute("x/y"));
}

TEST(directories, follow_xdg_variables_and_ignore_relative_ones) {
    // "rel" is not an absolute path, so the data folder falls back to ".local/share" under HOME,
    // while "/cfg" is absolute and is used.
    const auto env =
        fake_environment({{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "rel"}});
    const host_paths paths = make_host_paths(env, "/opt/tandura");
    EXPECT_EQ(paths.config_dir, "/cfg/com.tandura.desktop");
    EXPECT_EQ(paths.data_dir, "/home/ana/.local/share/com.tandura.desktop");
    EXPECT_EQ(paths.resource_dir, "/opt/tandura");
    EXPECT_EQ(paths.executable_dir, "/opt/tandura");
    EXPECT_EQ(paths.helper_dir, "/opt/tandura/binaries");
    const host_paths overridden =
        make_host_paths(fake_environment({{"HOME", "/h"}, {"TANDURA_RESOURCE_DIR", "/res/"}}), "/opt");
    // The override is kept as written, trailing slash included.
    EXPECT_EQ(overridden.resource_dir, "/res/");
    EXPECT_EQ(overridden.helper_dir, "/opt/binaries") << "the override moves the data, not the engine";
}

TEST(directories, resolve_directory_through_the_bridge) {
    const auto env =
        fake_environment({{"HOME", "/home/ana"}, {"XDG_CACHE_HOME", "/cache"}, {"TMPDIR", "/scratch"}});
    const host_paths paths = make_host_paths(env, "/opt/tandura");
    testing::recording_sink sink;
    bridge::command_registry registry;
    // Only the download folder is known here. The "Picture" request below therefore fails because
    // the lookup has no answer, not because the name is unknown.
    const user_folder_lookup folders = [](user_folder which) -> std::optional<std::filesystem::path> {
        if (which == user_folder::download) return "/home/ana/Unduhan";
        return std::nullopt;
    };
    register_path_commands(registry, facility_context{paths, sink}, folders, env);
    const auto call = [&](json args) {
        auto answers = std::make_shared<testing::captured_answers>();
        bridge::dispatcher(registry).dispatch({"plugin:path|resolve_directory", std::move(args)},
                                              testing::capture(answers));
        return answers->only();
    };
    const struct {
        json args;
        json expected;
    } cases[] = {
        {{{"directory", "AppConfig"}}, "/home/ana/.config/com.tandura.desktop"},
        {{{"directory", "AppData"}}, "/home/ana/.local/share/com.tandura.desktop"},
        {{{"directory", "AppLocalData"}, {"path", "logs/x"}},
         "/home/ana/.local/share/com.tandura.desktop/logs/x"},
        {{{"directory", "AppCache"}}, "/cache/com.tandura.desktop"},
        {{{"directory", "Resource"}}, "/opt/tandura"},
        {{{"directory", "Home"}}, "/home/ana"},
        {{{"directory", "Temp"}}, "/scratch"},
        {{{"directory", "Download"}, {"path", "x.csv"}}, "/home/ana/Unduhan/x.csv"},
    };
    for (const auto& c : cases) {
        const auto answer = call(c.args);
        EXPECT_TRUE(answer.ok) << c.args;
        EXPECT_EQ(answer.value, c.expected) << c.args;
    }
    // The last entry guards the base folder: an absolute "path" would replace the base when
    // joined, as "/b" replaces "/a" above, so "Home" with "/etc" must be refused. The others are
    // an unknown name, a folder the lookup cannot find, a number in place of a name, and no
    // directory at all.
    for (const json& bad :
         {json{{"directory", "Nowhere"}}, json{{"directory", "Picture"}}, json{{"directory", 13}},
          json::object(), json{{"directory", "Home"}, {"path", "/etc"}}}) {
        EXPECT_FALSE(call(bad).ok) << bad;
    }
}

}  // namespace
}  // namespace tandura::facilities
