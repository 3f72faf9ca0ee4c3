// The user's own folders as the desktop names them (XDG user directories).
#pragma once

#include <filesystem>
#include <optional>

#include "lib/facilities/path/user_folders.hpp"

namespace tandura::platform {

using user_folder = facilities::user_folder;

// Empty when the user has none configured.
std::optional<std::filesystem::path> user_folder_path(user_folder which);

}  // namespace tandura::platform
