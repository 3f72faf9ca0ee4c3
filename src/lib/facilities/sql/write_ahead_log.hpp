// Reading a workspace's write-ahead log before SQLite does: SQLite drops a damaged log without a word, and
// with it every change committed since the last checkpoint.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tandura::sql {

// What is wrong with the log at `wal`, or nothing when it is absent, holds no frames, or every frame of its
// current generation checks out up to its last commit. A transaction that never committed is no damage.
std::optional<std::string> write_ahead_log_damage(const std::filesystem::path& wal);

}  // namespace tandura::sql
