// Replacing a file all at once: written beside it under a temporary name, flushed, then renamed over it.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "common/result.hpp"

namespace tandura {

// `write` fills the temporary file it is given (beside `target`); once it succeeds the file is flushed to
// disk and renamed over `target`, so `target` is either as it was or complete. On failure the temporary file
// is removed and `target` is untouched.
status replace_file(const std::filesystem::path& target,
                    const std::function<status(const std::filesystem::path& temporary)>& write);

// The same with `bytes` as the whole content.
status replace_file_with(const std::filesystem::path& target, std::string_view bytes);

// Where replace_file writes `target` before renaming it: `.NAME.partial` beside it. A process stopped
// half-way leaves it there.
std::filesystem::path temporary_beside(const std::filesystem::path& target);

// Flushes a directory, so renames inside it survive a power cut.
void sync_directory(const std::filesystem::path& directory);

}  // namespace tandura
