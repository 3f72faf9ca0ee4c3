// URL scope check and GIO launching; the page never gets a way to run a program of its choice.
#include "lib/facilities/opener/opener.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include <gio/gio.h>

#include "lib/bridge/arguments.hpp"

namespace tandura::facilities {
namespace {

using json = nlohmann::json;

constexpr std::array<std::string_view, 4> k_allowed_schemes = {"http", "https", "mailto", "tel"};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

status refuse(std::string_view url) {
    return error{"scope",
                 "not allowed to open url " + std::string(url) +
                     ": only web (http, https), e-mail (mailto) and telephone (tel) links may be opened"};
}

}  // namespace

status check_open_url(std::string_view url) {
    GError* failure = nullptr;
    GUri* parsed = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, &failure);
    if (parsed == nullptr) {
        const std::string why = failure != nullptr ? failure->message : "malformed";
        g_clear_error(&failure);
        return error{"argument", "invalid url " + std::string(url) + ": " + why};
    }
    const std::string scheme = lower(g_uri_get_scheme(parsed));
    const char* host = g_uri_get_host(parsed);
    const bool has_host = host != nullptr && *host != '\0';
    g_uri_unref(parsed);
    if (std::find(k_allowed_schemes.begin(), k_allowed_schemes.end(), scheme) == k_allowed_schemes.end()) {
        return refuse(url);
    }
    if ((scheme == "http" || scheme == "https") && !has_host) return refuse(url);
    return success();
}

uri_launcher default_uri_launcher() {
    return [](const std::string& uri) -> status {
        GError* failure = nullptr;
        if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &failure)) return success();
        const std::string why = failure != nullptr ? failure->message : "no handler";
        g_clear_error(&failure);
        return error{"opener", "could not open " + uri + ": " + why};
    };
}

void register_opener_commands(bridge::command_registry& registry, uri_launcher launch) {
    registry.add("plugin:opener|open_url", [launch](const json& args, const bridge::reply& answer) {
        auto url = bridge::string_arg(args, "url", "plugin:opener|open_url");
        if (!url) return answer.fail(url.failure().message);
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
        if (!target.is_absolute() || !std::filesystem::exists(target, ec)) {
            return answer.fail("cannot reveal " + item + ": not an existing absolute path");
        }
        GFile* folder = g_file_new_for_path(target.parent_path().c_str());
        char* uri = g_file_get_uri(folder);
        const std::string folder_uri = uri;
        g_free(uri);
        g_object_unref(folder);
        if (auto launched = launch(folder_uri); !launched) return answer.fail(launched.failure().message);
        answer.ok(nullptr);
    });
}

}  // namespace tandura::facilities
