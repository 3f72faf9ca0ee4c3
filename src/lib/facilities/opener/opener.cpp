// URL scope check and the desktop's launcher; the page never gets a way to run a program of its choice.
#include "lib/facilities/opener/opener.hpp"

#include <algorithm>
#include <array>
#include <filesystem>

#include "lib/bridge/arguments.hpp"

namespace tandura::facilities {
namespace {

using json = nlohmann::json;

// Decides what the page may have the desktop open, and opens it. Both commands follow the same
// path: read the arguments, run check_open_url or check_reveal_item, and only on success call
// `desktop.launch`. Links the page followed take the same URL check through open_followed_link,
// but are dropped silently when it fails. The checks launch nothing themselves, so a new caller of
// `launch` has to run one first.
constexpr std::array<std::string_view, 4> k_allowed_schemes = {"http", "https", "mailto", "tel"};

status refuse(std::string_view url) {
    return error{"scope",
                 "not allowed to open url " + std::string(url) +
                     ": only web (http, https), e-mail (mailto) and telephone (tel) links may be opened"};
}

// Whether `item` lies below `folder` (not the folder itself: revealing it would open the folder above).
bool strictly_inside(const std::filesystem::path& item, const std::filesystem::path& folder) {
    // An empty folder path stands for no folder, so nothing lies inside it.
    if (folder.empty()) return false;
    const auto relative = item.lexically_relative(folder.lexically_normal());
    // For the folder /data/app, the item /data/app/logs/x gives "logs/x" and passes; /data/other
    // gives "../other" and the folder itself gives ".", and both fail.
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

}  // namespace

status check_reveal_item(const std::filesystem::path& item, const reveal_scope& scope) {
    namespace fs = std::filesystem;
    const auto refused = [&item] {
        return error{"scope", "cannot reveal " + item.string() +
                                  ": only files chosen in a dialog and Tandura's own folders may be shown"};
    };
    if (!item.is_absolute())
        return error{"argument", "cannot reveal " + item.string() + ": not an absolute path"};
    // Resolves ".." before the comparison: /data/app/x/../../other would otherwise look like
    // "x/../../other" below /data/app and pass, though it means /data/other.
    const fs::path normal = item.lexically_normal();
    const bool chosen = scope.chosen.was_chosen(normal);
    const auto own =
        std::find_if(scope.own_folders.begin(), scope.own_folders.end(),
                     [&normal](const fs::path& folder) { return strictly_inside(normal, folder); });
    // Scope comes before existence, so that the "does not exist" answer tells the page nothing
    // about paths outside the scope.
    if (!chosen && own == scope.own_folders.end()) return refused();
    std::error_code ec;
    if (!fs::exists(normal, ec))
        return error{"argument", "cannot reveal " + item.string() + ": it does not exist"};
    // A chosen file needs no link check, and `own` may be the end iterator here, so this return
    // must precede the use of `*own` below.
    if (chosen) return success();
    // A link inside an own folder that leads out of it is no way around the scope.
    const fs::path real = fs::canonical(normal, ec);
    // The folder is resolved too: if it is itself reached through a link, the real item path would
    // not lie below its unresolved name.
    const fs::path real_folder = fs::canonical(*own, ec);
    if (ec || !strictly_inside(real, real_folder)) return refused();
    return success();
}

status check_open_url(std::string_view url, const desktop_links& desktop) {
    const auto parsed = desktop.parse(url);
    if (!parsed)
        return error{"argument", "invalid url " + std::string(url) + ": " + parsed.failure().message};
    const std::string& scheme = parsed.value().scheme;
    // An exact comparison, which relies on `parse` giving the scheme in lower case.
    if (std::find(k_allowed_schemes.begin(), k_allowed_schemes.end(), scheme) == k_allowed_schemes.end()) {
        return refuse(url);
    }
    // mailto and tel links have no host, so only web links are held to this.
    if ((scheme == "http" || scheme == "https") && parsed.value().host.empty()) return refuse(url);
    return success();
}

status open_followed_link(const std::string& url, const desktop_links& desktop) {
    // Only the refusal is swallowed; a failed launch is still returned to the caller.
    if (!check_open_url(url, desktop)) return success();
    return desktop.launch(url);
}

void register_opener_commands(bridge::command_registry& registry, reveal_scope scope,
                              const desktop_links& desktop) {
    // `desktop` is copied into the handler, so the caller's object need not outlive the
    // registration.
    registry.add("plugin:opener|open_url", [desktop](const json& args, const bridge::reply& answer) {
        auto url = bridge::string_arg(args, "url", "plugin:opener|open_url");
        if (!url) return answer.fail(url.failure().message);
        // An absent or null `with` passes; any other value is refused, even an empty string.
        if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
            return answer.fail("opening a url with a named program is not allowed");
        }
        if (auto allowed = check_open_url(url.value(), desktop); !allowed)
            return answer.fail(allowed.failure().message);
        if (auto launched = desktop.launch(url.value()); !launched)
            return answer.fail(launched.failure().message);
        answer.ok(nullptr);
    });
    // `scope` is moved in, but its `chosen` is a reference, so that object must live as long as
    // this handler.
    registry.add("plugin:opener|reveal_item_in_dir", [desktop, scope = std::move(scope)](
                                                         const json& args, const bridge::reply& answer) {
        constexpr std::string_view cmd = "plugin:opener|reveal_item_in_dir";
        std::string item;
        // Only the first entry of `paths` counts; an empty list or a first entry that is no string
        // falls back to `path`.
        if (const auto list = args.find("paths");
            list != args.end() && list->is_array() && !list->empty() && list->front().is_string()) {
            item = list->front().get<std::string>();
        } else {
            auto path = bridge::string_arg(args, "path", cmd);
            if (!path) return answer.fail(path.failure().message);
            item = path.value();
        }
        const std::filesystem::path target(item);
        if (auto allowed = check_reveal_item(target, scope); !allowed)
            return answer.fail(allowed.failure().message);
        // Normalised just as in check_reveal_item, so the folder opened belongs to the path that
        // was checked: /a/b/../c.txt opens /a.
        if (auto launched = desktop.launch(desktop.file_uri(target.lexically_normal().parent_path()));
            !launched)
            return answer.fail(launched.failure().message);
        answer.ok(nullptr);
    });
}

}  // namespace tandura::facilities
