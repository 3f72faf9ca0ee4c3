// The copies the host keeps of a workspace by itself, one a day in a folder of their own: their names, which
// are whole, which one is due, and which are old enough to go.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace tandura::sql {

// How many daily copies are kept; older ones are removed once a new one is whole.
inline constexpr std::size_t k_kept_automatic_backups = 7;

struct automatic_backup {
    std::string id;  // the UTC time it was taken, "20250601T083000Z"; names it to the page
    std::filesystem::path file;
};

// `tandura-<id>.db` in `folder`.
std::filesystem::path automatic_backup_file(const std::filesystem::path& folder, std::string_view id);

// The whole copies in `folder`, newest first. A copy still being written (or left half-written by a kill)
// has another name and is never listed.
std::vector<automatic_backup> list_automatic_backups(const std::filesystem::path& folder);

// The copy `id` names, when `id` has the form of one and the copy is there; never a path.
std::optional<automatic_backup> find_automatic_backup(const std::filesystem::path& folder,
                                                      std::string_view id);

// Keeps the newest copy of each UTC day, at most `keep` days of them, and removes half-written copies.
// Answers the files removed.
std::vector<std::filesystem::path> prune_automatic_backups(const std::filesystem::path& folder,
                                                           std::size_t keep = k_kept_automatic_backups);

// The saved candidates a copy holds.
result<std::int64_t> count_backup_candidates(const std::filesystem::path& file);

// "2025-06-01T08:30:00Z" for an id.
std::string backup_time(std::string_view id);

}  // namespace tandura::sql
