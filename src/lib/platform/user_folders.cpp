// GLib reads the XDG user-dirs configuration.
#include "lib/platform/user_folders.hpp"

#include <glib.h>

namespace tandura::platform {
namespace {

// Translates the host's folder names to GLib's constants and asks GLib for the configured path,
// turning a null or empty answer into nullopt.
GUserDirectory to_glib(user_folder which) {
    switch (which) {
        case user_folder::desktop:
            return G_USER_DIRECTORY_DESKTOP;
        case user_folder::documents:
            return G_USER_DIRECTORY_DOCUMENTS;
        case user_folder::download:
            return G_USER_DIRECTORY_DOWNLOAD;
        case user_folder::pictures:
            return G_USER_DIRECTORY_PICTURES;
        case user_folder::music:
            return G_USER_DIRECTORY_MUSIC;
        case user_folder::videos:
            return G_USER_DIRECTORY_VIDEOS;
        case user_folder::public_share:
            return G_USER_DIRECTORY_PUBLIC_SHARE;
        case user_folder::templates:
            return G_USER_DIRECTORY_TEMPLATES;
    }
    // Reached only by a value outside the enumerators. With no default label in the switch, the
    // compiler can warn about a new enumerator that lacks a case.
    return G_USER_DIRECTORY_DOWNLOAD;
}

}  // namespace

std::optional<std::filesystem::path> user_folder_path(user_folder which) {
    const char* dir = g_get_user_special_dir(to_glib(which));
    if (dir == nullptr || *dir == '\0') return std::nullopt;
    // The string belongs to GLib, so it is copied into the path and not freed.
    return std::filesystem::path(dir);
}

}  // namespace tandura::platform
