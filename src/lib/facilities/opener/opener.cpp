// URL scope check and the desktop's launcher; the page never gets a way to run a program of its choice.
#include "lib/facilities/opener/opener.hpp"

#include <algorithm>
#include <array>
#include <filesystem>

#include "lib/bridge/arguments.hpp"
#include "lib/platform/uri_launcher.hpp"

namespace tandura::facilities {
namespace {

using json = nlohmann::json;

// Checks what the page wants opened and passes it to the launcher as a URI. open_url goes through
// check_open_url, while reveal_item_in_dir builds a file URI itself from a path it has checked,
// because that scheme is not in this list. Both answer null on success and the failure's message
// otherwise.
constexpr std::array<std::string_view, 4> k_allowed_schemes = {"http", "https", "mailto", "tel"};

status refuse(std::string_view url) {
    return error{"scope",
                 "not allowed to open url " + std::string(url) +
                     ": only web (http, https), e-mail (mailto) and telephone (tel) links may be opened"};
}

}  // namespace

status check_open_url(std::string_view url) {
    const auto parsed = platform::parse_uri(url);
    if (!parsed)
        return error{"argument", "invalid url " + std::string(url) + ": " + parsed.failure().message};
    const std::string& scheme = parsed.value().scheme;
    // The comparison is exact, so it relies on the letter case in which parse_uri returns the
    // scheme.
    if (std::find(k_allowed_schemes.begin(), k_allowed_schemes.end(), scheme) == k_allowed_schemes.end()) {
        return refuse(url);
    }
    // Only web links need a host; "tel:112" has none by nature.
    if ((scheme == "http" || scheme == "https") && parsed.value().host.empty()) return refuse(url);
    return success();
}

uri_launcher default_uri_launcher() {
    return platform::launch_default_handler;
}

void register_opener_commands(bridge::command_registry& registry, uri_launcher launch) {
    registry.add("plugin:opener|open_url", [launch](const json& args, const bridge::reply& answer) {
        auto url = bridge::string_arg(args, "url", "plugin:opener|open_url");
        if (!url) return answer.fail(url.failure().message);
        // A null `with` counts as not given, but any other value is refused, even an empty string.
        if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
            return answer.fail("opening a url with a named program is not allowed");
        }
        if (auto allowed = check_open_url(url.value()); !allowed)
            return answer.fail(allowed.failure().message);
        if (auto launched = launch(url.value()); !launched) return answer.fail(launched.failure().message);
        answer.ok(nullptr);
    });
    registry.add("plugin:opener|reveal_item_in_dir", [launch](const json& args, const bridge::reply& answer) {
        constexpr std::string_view cmd = "plugin:opener|reveal_item_in_dir";
        std::string item;
        // Only the first entry of `paths` is used. If the list is missing, empty or starts with
        // something other than a string, `path` is required instead.
        if (const auto list = args.find("paths");
            list != args.end() && list->is_array() && !list->empty() && list->front().is_string()) {
            item = list->front().get<std::string>();
        } else {
            auto path = bridge::string_arg(args, "path", cmd);
            if (!path) return answer.fail(path.failure().message);
            item = path.value();
        }
        const std::filesystem::path target(item);
        std::error_code ec;
        // A relative path would depend on the host's working directory. The error_code overload
        // makes a failed lookup count as not existing instead of throwing.
        if (!target.is_absolute() || !std::filesystem::exists(target, ec)) {
            return answer.fail("cannot reveal " + item + ": not an existing absolute path");
        }
        // For "/home/u/a.txt" this opens "/home/u". With a trailing slash, "/home/u/docs/" has the
        // parent "/home/u/docs", so that folder itself opens.
        if (auto launched = launch(platform::file_uri(target.parent_path())); !launched)
            return answer.fail(launched.failure().message);
        answer.ok(nullptr);
    });
}

}  // namespace tandura::facilities
