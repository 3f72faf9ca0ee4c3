// The user's own folders as the desktop names them (XDG user directories).
#pragma once

#include <filesystem>
#include <optional>

namespace tandura::platform {

enum class user_folder { desktop, documents, download, pictures, music, videos, public_share, templates };

// Empty when the user has none configured.
std::optional<std::filesystem::path> user_folder_path(user_folder which);

}  // namespace tandura::platform
