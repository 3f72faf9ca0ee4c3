// `plugin:opener|*`: hands web, e-mail and telephone links and folders to the desktop's default handlers.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/dialog/chosen_files.hpp"
#include "lib/facilities/opener/uri_launcher.hpp"

namespace tandura::facilities {

// Only http, https, mailto and tel pass; file: and everything else is refused.
status check_open_url(std::string_view url, const desktop_links& desktop);

// A link the page followed with a user gesture: handed to the desktop when check_open_url allows it, else
// dropped (success).
status open_followed_link(const std::string& url, const desktop_links& desktop);

// What reveal_item_in_dir may show: what lies inside the app's own folders, and the files the user chose
// in a dialog. Anything else is refused before the host looks whether it exists.
struct reveal_scope {
    std::vector<std::filesystem::path> own_folders;
    chosen_files& chosen;
};

// Whether `item` (absolute) is in `scope`; symbolic links inside an own folder must stay inside it.
status check_reveal_item(const std::filesystem::path& item, const reveal_scope& scope);

// Arguments: open_url {url, with?} (a named program is refused); reveal_item_in_dir {paths: string[]}
// or {path}, absolute, existing and in `scope`: opens the folder holding the first item.
void register_opener_commands(bridge::command_registry& registry, reveal_scope scope,
                              const desktop_links& desktop);

}  // namespace tandura::facilities
