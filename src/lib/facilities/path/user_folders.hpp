// The user's own folders (Desktop, Documents, Downloads…) as the desktop names them; the platform looks
// them up (GLib reads the user-dirs file) and main.cpp hands the lookup over.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace tandura::facilities {

enum class user_folder { desktop, documents, download, pictures, music, videos, public_share, templates };

// Empty when the user has no such folder configured.
using user_folder_lookup = std::function<std::optional<std::filesystem::path>(user_folder which)>;

}  // namespace tandura::facilities
