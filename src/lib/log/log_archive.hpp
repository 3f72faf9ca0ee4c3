// The log files packed into one gzip-compressed tar archive, to attach to a report.
#pragma once

#include <filesystem>
#include <vector>

#include "common/result.hpp"

namespace tandura::log {

// Writes `files` (each under its own name, at the archive's top level) into a .tar.gz at `target`, replacing
// it whole. A file that vanished meanwhile (rotated away) is left out.
status write_log_archive(const std::vector<std::filesystem::path>& files,
                         const std::filesystem::path& target);

}  // namespace tandura::log
