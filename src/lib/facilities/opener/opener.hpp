// `plugin:opener|*`: hands web, e-mail and telephone links and folders to the desktop's default handlers.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "lib/bridge/command_registry.hpp"

namespace tandura::facilities {

// Launches the default handler for a URI; the default one goes through GIO, never a shell.
using uri_launcher = std::function<status(const std::string& uri)>;
uri_launcher default_uri_launcher();

// Only http, https, mailto and tel pass; file: and everything else is refused.
status check_open_url(std::string_view url);

// Arguments: open_url {url, with?} (a named program is refused); reveal_item_in_dir {paths: string[]}
// or {path}, absolute and existing: opens the folder holding the first item.
void register_opener_commands(bridge::command_registry& registry,
                              uri_launcher launch = default_uri_launcher());

}  // namespace tandura::facilities
