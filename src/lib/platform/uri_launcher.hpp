// URIs as the desktop understands them: parsing, file URIs, and handing one to the user's default handler.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tandura::platform {

struct uri_parts {
    std::string scheme;  // lower case
    std::string host;    // empty when there is none
};

// Fails with the parser's reason for text that is not an absolute URI.
result<uri_parts> parse_uri(std::string_view text);

// file:///… for an absolute path, escaped as URIs need.
std::string file_uri(const std::filesystem::path& path);

// Opens `uri` with the desktop's default handler for its scheme; never through a shell.
status launch_default_handler(const std::string& uri);

}  // namespace tandura::platform
