// The opener hands only web, e-mail and telephone links to the desktop, and never a program choice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lib/bridge/dispatcher.hpp"
#include "lib/facilities/opener/opener.hpp"
#include "lib/platform/uri_launcher.hpp"
#include "support/captured_reply.hpp"

namespace tandura::facilities {
namespace {

using bridge::json;

// The desktop's own parser and file URIs, with launches recorded instead of made.
desktop_links recording_desktop(std::vector<std::string>& launched) {
    // The recording lambda keeps a reference to the caller's vector, so that vector must outlive
    // the returned value and whatever holds a copy of it. It reports success for every launch, so
    // these tests see what would have been launched but never a launch that fails.
    return {platform::parse_uri, platform::file_uri, [&launched](const std::string& uri) -> status {
                launched.push_back(uri);
                return success();
            }};
}

TEST(opener, url_scope_allows_web_mail_and_phone_links_only) {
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
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<bool>(check_open_url(c.url, platform::desktop_links())), c.allowed) << c.url;
}

TEST(opener, launches_allowed_urls_and_never_refused_ones) {
    std::vector<std::string> launched;
    bridge::command_registry registry;
    chosen_files chosen;
    // The empty list means no own folders, and nothing was granted in the chosen files. Both
    // matter only for revealing, so the verdicts below depend on the URL arguments alone.
    register_opener_commands(registry, {{}, chosen}, recording_desktop(launched));
    // Sends the arguments through a real dispatcher, so the refusals below include those made
    // while the arguments are read as well as those made by the URL check.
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
    // The URL is one that was just accepted, so the extra "with" argument alone causes the
    // refusal: a caller that names a program gets an error, not a launch that quietly ignores it.
    EXPECT_FALSE(call({{"url", "https://example.org/"}, {"with", "/bin/sh"}}).ok);
    EXPECT_FALSE(call(json::object()).ok);
    // One entry after four calls proves that the three refused ones launched nothing; checking
    // their answers alone would not show that.
    EXPECT_EQ(launched, std::vector<std::string>{"https://example.org/"});

    // A link the page follows in the window goes the same way: allowed ones open, others are dropped.
    launched.clear();
    const desktop_links desktop = recording_desktop(launched);
    // Both calls return true, for the link that opens and for the one that is dropped, so the
    // result does not tell whether anything was launched. Only the recorded list does.
    EXPECT_TRUE(open_followed_link("mailto:breeder@example.org", desktop));
    EXPECT_TRUE(open_followed_link("file:///etc/passwd", desktop));
    EXPECT_EQ(launched, std::vector<std::string>{"mailto:breeder@example.org"});
}

// Reveals only inside the app's own folder and the files the user chose; anything else is refused whether or
// not it exists, so the command tells nothing about the rest of the disk.
TEST(opener, reveals_only_own_folders_and_chosen_files) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("tandura-reveal-" + std::to_string(::getpid()));
    const fs::path own = root / "own";
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(own / "logs");
    fs::create_directories(elsewhere);
    std::ofstream(own / "logs" / "host.log") << "log";
    std::ofstream(elsewhere / "export.json") << "{}";
    std::ofstream(elsewhere / "private.txt") << "secret";
    // By its text a path through this link lies inside the own folder, but it leads to the folder
    // outside. The "out through a link" case needs it: a check that only compared path prefixes
    // would accept that path.
    fs::create_symlink(elsewhere, own / "link-out");

    chosen_files chosen;
    (void)chosen.grant(elsewhere / "export.json", file_use::write);
    std::vector<std::string> launched;
    bridge::command_registry registry;
    register_opener_commands(registry, {{own}, chosen}, recording_desktop(launched));
    const auto call = [&](json args) {
        auto answers = std::make_shared<testing::captured_answers>();
        bridge::dispatcher(registry).dispatch({"plugin:opener|reveal_item_in_dir", std::move(args)},
                                              testing::capture(answers));
        return answers->only();
    };
    // The same words are expected for an existing file outside and for a missing one. If the
    // missing file were reported as such, a caller could find out which files exist.
    const std::string out_of_scope = "only files chosen in a dialog and Tandura's own folders may be shown";
    const struct {
        const char* behaviour;
        fs::path item;
        const char* opens;   // the folder shown, or null when refused
        std::string reason;  // part of the refusal
    } cases[] = {
        {"a file in an own folder", own / "logs" / "host.log", "own/logs", ""},
        {"a folder in an own folder", own / "logs", "own", ""},
        {"a chosen file", elsewhere / "export.json", "elsewhere", ""},
        {"a chosen file named another way", elsewhere / "." / "export.json", "elsewhere", ""},
        {"an own folder itself (would show the folder above)", own, nullptr, out_of_scope},
        {"a file beside a chosen one", elsewhere / "private.txt", nullptr, out_of_scope},
        {"a missing file outside", elsewhere / "missing.txt", nullptr, out_of_scope},
        {"any folder of the system", "/etc/ssh", nullptr, out_of_scope},
        {"out through ..", own / "logs" / ".." / ".." / "elsewhere" / "private.txt", nullptr, out_of_scope},
        {"out through a link", own / "link-out" / "private.txt", nullptr, out_of_scope},
        {"a missing file inside", own / "logs" / "missing.log", nullptr, "it does not exist"},
        {"a relative path", "relative/item", nullptr, "not an absolute path"},
    };
    // Revealing opens the folder that holds the item, not the item: "own/logs/host.log" launches
    // the URI of "own/logs", and the folder "own/logs" launches that of "own". This is why the own
    // folder itself is refused, since its parent lies out of scope.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Clearing the list ties the launches to the current case, so a refused one can demand an
        // empty list.
        launched.clear();
        const auto answer = call({{"paths", {c.item.string()}}});
        if (c.opens != nullptr) {
            EXPECT_TRUE(answer.ok) << answer.value;
            // The expected URI is joined without percent-escaping, which matches only while the
            // temporary path has no characters that a URI must escape.
            EXPECT_EQ(launched, std::vector<std::string>{"file://" + (root / c.opens).string()});
        } else {
            EXPECT_FALSE(answer.ok);
            EXPECT_NE(answer.value.get<std::string>().find(c.reason), std::string::npos) << answer.value;
            EXPECT_TRUE(launched.empty());
        }
    }
    // A single "path" string is accepted as well as the "paths" array used in the table.
    EXPECT_TRUE(call({{"path", (own / "logs" / "host.log").string()}}).ok);
    EXPECT_FALSE(call(json::object()).ok);
    // Removing the tree deletes the symbolic link itself and does not follow it.
    fs::remove_all(root);
}

}  // namespace
}  // namespace tandura::facilities
