// The diagnostic log as the page reaches it: show its folder, or pack it into a file the user chose.
#pragma once

#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/dialog/chosen_files.hpp"
#include "lib/facilities/opener/opener.hpp"

namespace tandura::commands {

// `logs_open_folder` → null: the log folder, and only it, opened with the desktop's default handler.
// `logs_export {token}` (a `dialog_save` token) → {path}: the log files as one .tar.gz.
// Failures answer {code, message}.
void register_log_commands(bridge::command_registry& registry, facilities::chosen_files& files,
                           facilities::uri_launcher launch);

// "file:///…" for a local path, every byte outside the unreserved set and "/" percent-encoded.
std::string file_uri(const std::filesystem::path& path);

}  // namespace tandura::commands
