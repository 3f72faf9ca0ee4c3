// Lexical path operations behind the path commands (POSIX paths; nothing touches the file system).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace tandura::facilities::paths {

// Removes "." and resolves ".." lexically; no trailing separator except for "/"; "" becomes ".".
std::string normalize(std::string_view path);
// Appends each part in turn; an absolute part replaces what came before. Then normalized.
std::string join(const std::vector<std::string>& parts);
// join() anchored at `base` (the working directory for the command), so the result is absolute.
std::string resolve(const std::filesystem::path& base, const std::vector<std::string>& parts);
// Last component; `ext` is removed from its end when it is a proper suffix.
result<std::string> basename(std::string_view path, std::optional<std::string_view> ext);
result<std::string> dirname(std::string_view path);
// Extension without its dot; an error when the name has none.
result<std::string> extname(std::string_view path);
bool is_absolute(std::string_view path);

}  // namespace tandura::facilities::paths
