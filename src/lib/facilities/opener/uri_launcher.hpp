// What the opener needs of the desktop: a URI parser, file URIs, and the default-application launcher. The
// platform's (GLib and GIO) are handed over by main.cpp.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tandura::facilities {

struct uri_parts {
    std::string scheme;  // lower case
    std::string host;    // empty when there is none
};

// Launches the default handler for a URI, never through a shell.
using uri_launcher = std::function<status(const std::string& uri)>;

struct desktop_links {
    std::function<result<uri_parts>(std::string_view text)> parse;           // fails on a malformed URI
    std::function<std::string(const std::filesystem::path& path)> file_uri;  // "file:///…", escaped
    uri_launcher launch;
};

}  // namespace tandura::facilities
