// URIs as the desktop understands them: parsing, file URIs, and handing one to the user's default handler.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "lib/facilities/opener/uri_launcher.hpp"

namespace tandura::platform {

using uri_parts = facilities::uri_parts;

// Fails with the parser's reason for text that is not an absolute URI.
result<uri_parts> parse_uri(std::string_view text);

// file:///… for an absolute path, escaped as URIs need.
std::string file_uri(const std::filesystem::path& path);

// Opens `uri` with the desktop's default handler for its scheme; never through a shell.
status launch_default_handler(const std::string& uri);

// The three above, as the opener takes them.
facilities::desktop_links desktop_links();

}  // namespace tandura::platform
