// The opener hands only web, e-mail and telephone links to the desktop, and never a program choice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lib/bridge/dispatcher.hpp"
#include "lib/facilities/opener/opener.hpp"
#include "support/captured_reply.hpp"

namespace tandura::facilities {
namespace {

using bridge::json;

// Checks the opener at two levels: check_open_url judges a link by itself, and the registered
// commands are called through the dispatcher with a launcher that only records. The recorded URIs
// show what would have reached the desktop, so a refused call must both answer an error and leave
// the list unchanged. No real program is started.
TEST(opener, url_scope_allows_web_mail_and_phone_links_only) {
    // Schemes match in either case, so HTTPS passes and FILE is still refused. A web scheme with
    // nothing after it fails, as do the application's own scheme and text without a scheme.
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://www.inia.uy/", true},
        {"http://example.org/path?q=1", true},
        {"HTTPS://example.org", true},
        {"mailto:breeder@example.org", true},
        {"tel:+59812345678", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"tandura://app/", false},
        {"ftp://example.org", false},
        {"https://", false},
        {"/etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(static_cast<bool>(check_open_url(c.url)), c.allowed) << c.url;
}

TEST(opener, launches_allowed_urls_and_never_refused_ones) {
    std::vector<std::string> launched;
    bridge::command_registry registry;
    // The launcher reports success, so a failed answer in this test comes from the command's own
    // checks.
    register_opener_commands(registry, [&](const std::string& uri) -> status {
        launched.push_back(uri);
        return success();
    });
    const auto call = [&](json args) {
        auto answers = std::make_shared<testing::captured_answers>();
        bridge::dispatcher(registry).dispatch({"plugin:opener|open_url", std::move(args)},
                                              testing::capture(answers));
        return answers->only();
    };
    EXPECT_TRUE(call({{"url", "https://example.org/"}}).ok);
    const auto refused = call({{"url", "file:///etc/passwd"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.value.get<std::string>().find("not allowed"), std::string::npos);
    // This link was accepted above on its own, so the refusal is due to the program named in with.
    EXPECT_FALSE(call({{"url", "https://example.org/"}, {"with", "/bin/sh"}}).ok);
    EXPECT_FALSE(call(json::object()).ok);
    // Four calls were made and one launch is recorded: the three refused ones never got as far as
    // the launcher.
    EXPECT_EQ(launched, std::vector<std::string>{"https://example.org/"});
}

TEST(opener, reveals_an_existing_item_by_opening_its_folder) {
    std::vector<std::string> launched;
    bridge::command_registry registry;
    register_opener_commands(registry, [&](const std::string& uri) -> status {
        launched.push_back(uri);
        return success();
    });
    const auto call = [&](json args) {
        auto answers = std::make_shared<testing::captured_answers>();
        bridge::dispatcher(registry).dispatch({"plugin:opener|reveal_item_in_dir", std::move(args)},
                                              testing::capture(answers));
        return answers->only();
    };
    // The process id in the name keeps test runs at the same time from sharing a folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("tandura-reveal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "export.json") << "{}";
    // The item can be given as a list under paths or, as in the next calls, as one string under
    // path.
    EXPECT_TRUE(call({{"paths", {(folder / "export.json").string()}}}).ok);
    // The folder exists but the item does not, which is enough to refuse.
    EXPECT_FALSE(call({{"path", (folder / "missing.json").string()}}).ok);
    EXPECT_FALSE(call({{"path", "relative/item"}}).ok);
    // Only the folder is in the URI, not the item's name; the refused calls add nothing.
    EXPECT_EQ(launched, std::vector<std::string>{"file://" + folder.string()});
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tandura::facilities
