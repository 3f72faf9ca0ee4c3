// GLib's URI parser and GIO's default-application launcher.
#include "lib/platform/uri_launcher.hpp"

#include <gio/gio.h>

#include "lib/platform/gobject_ptr.hpp"

namespace tandura::platform {

// Parses, builds and opens URIs through GLib and GIO, turning a GError into an error result and
// copying GLib's strings before freeing them. The functions share no state, and desktop_links
// bundles the three for the opener.
result<uri_parts> parse_uri(std::string_view text) {
    GError* failure = nullptr;
    GUri* parsed = g_uri_parse(std::string(text).c_str(), G_URI_FLAGS_NONE, &failure);
    if (parsed == nullptr) {
        const std::string why = failure != nullptr ? failure->message : "malformed";
        g_clear_error(&failure);
        return error{"argument", why};
    }
    char* scheme = g_ascii_strdown(g_uri_get_scheme(parsed), -1);
    const char* host = g_uri_get_host(parsed);
    // A URI without an authority, such as mailto:, has a null host, which becomes an empty string.
    // The host points into `parsed`, so the copy must come before the unref.
    uri_parts parts{scheme, host != nullptr ? host : ""};
    g_free(scheme);
    g_uri_unref(parsed);
    return parts;
}

std::string file_uri(const std::filesystem::path& path) {
    gobject_ptr<GFile> file(g_file_new_for_path(path.c_str()));
    char* uri = g_file_get_uri(file.get());
    std::string text = uri;
    g_free(uri);
    return text;
}

status launch_default_handler(const std::string& uri) {
    GError* failure = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &failure) != FALSE) return success();
    const std::string why = failure != nullptr ? failure->message : "no handler";
    g_clear_error(&failure);
    return error{"opener", "could not open " + uri + ": " + why};
}

facilities::desktop_links desktop_links() {
    return {parse_uri, file_uri, launch_default_handler};
}

}  // namespace tandura::platform
