// Daily copies are named by the time they were taken, so their order and their day are read from the name
// alone; a copy is written under the atomic-file temporary name and only renamed to its own once whole.
#include "lib/facilities/sql/automatic_backups.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "common/sqlite.hpp"
#include "lib/atomic_file.hpp"

namespace tandura::sql {
namespace {

namespace fs = std::filesystem;

// Names, lists, prunes and reads the daily copies of a database in one folder. A copy's name is
// the only record of its age: id_of takes the id out of a file name, the listing sorts by it, and
// both the lookup and the pruning work from that listing. Pruning then scans the folder a second
// time for temporaries left behind. A folder that cannot be opened simply yields no copies,
// whereas SQLite errors are returned to the caller.
constexpr std::string_view k_prefix = "tandura-";
constexpr std::string_view k_suffix = ".db";
constexpr std::string_view k_partial_suffix = ".partial";

// "20250601T083000Z": eight digits, T, six digits, Z.
bool is_backup_id(std::string_view id) {
    // The length is tested first, so the fixed positions read after it exist.
    if (id.size() != 16 || id[8] != 'T' || id[15] != 'Z') return false;
    for (std::size_t i = 0; i < 15; ++i) {
        if (i == 8) continue;
        // The cast is needed because isdigit is undefined for negative char values, which bytes
        // outside ASCII can have.
        if (std::isdigit(static_cast<unsigned char>(id[i])) == 0) return false;
    }
    return true;
}

std::optional<std::string> id_of(std::string_view name) {
    if (!name.starts_with(k_prefix) || !name.ends_with(k_suffix)) return std::nullopt;
    name.remove_prefix(k_prefix.size());
    name.remove_suffix(k_suffix.size());
    if (!is_backup_id(name)) return std::nullopt;
    return std::string(name);
}

}  // namespace

fs::path automatic_backup_file(const fs::path& folder, std::string_view id) {
    return folder / (std::string(k_prefix) + std::string(id) + std::string(k_suffix));
}

std::vector<automatic_backup> list_automatic_backups(const fs::path& folder) {
    std::vector<automatic_backup> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const auto id = id_of(entry.path().filename().string());
        // A directory that happens to bear a copy's name is passed over.
        if (!id || !entry.is_regular_file(ec)) continue;
        found.push_back({*id, entry.path()});
    }
    // The ids are fixed-width UTC times: their text order is their time order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.id > b.id; });
    return found;
}

std::optional<automatic_backup> find_automatic_backup(const fs::path& folder, std::string_view id) {
    // The id is only compared with those listed, and the path returned comes from the folder scan.
    if (!is_backup_id(id)) return std::nullopt;
    for (auto& backup : list_automatic_backups(folder)) {
        if (backup.id == id) return backup;
    }
    return std::nullopt;
}

std::vector<fs::path> prune_automatic_backups(const fs::path& folder, std::size_t keep) {
    std::vector<fs::path> removed;
    const auto remove = [&removed](const fs::path& file) {
        std::error_code ec;
        // Reported only if the file was there and is now gone; the SQLite journal beside it is
        // removed without being reported.
        if (fs::remove(file, ec)) removed.push_back(file);
        fs::remove(file.native() + "-journal", ec);
    };
    std::size_t days = 0;
    std::string day;
    for (const auto& backup : list_automatic_backups(folder)) {
        // The first eight digits are the date. As the list runs from newest to oldest, the first
        // copy met for a day is the one to keep.
        const std::string this_day = backup.id.substr(0, 8);
        if (days > 0 && this_day == day) {
            remove(backup.file);  // an older copy of a day that has a newer one
            continue;
        }
        day = this_day;
        // Counts days that have a copy, not calendar days: with `keep` at 7, the eighth such day
        // is removed, and gaps between days age nothing out.
        if (++days > keep) remove(backup.file);
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with('.') || !name.ends_with(k_partial_suffix)) continue;
        // Takes off the leading dot and the suffix, so ".X.partial" gives "X".
        const std::string whole = name.substr(1, name.size() - 1 - k_partial_suffix.size());
        // Rebuilding the temporary name and comparing it spares other hidden files that merely end
        // the same way.
        if (temporary_beside(folder / whole) == entry.path() && id_of(whole)) remove(entry.path());
    }
    return removed;
}

result<std::int64_t> count_backup_candidates(const fs::path& file) {
    // Opened read-only, so a missing file is an error and is not created.
    auto opened = connection::open(file.string(), SQLITE_OPEN_READONLY);
    if (!opened) return opened.failure();
    auto counted = opened.value().prepare("SELECT count(*) FROM candidates");
    if (!counted) return counted.failure();
    auto row = counted.value().step();
    if (!row) return row.failure();
    return counted.value().column_int64(0);
}

std::string backup_time(std::string_view id) {
    // Anything but a well-formed id gives an empty string; past this test the offsets below are in
    // range.
    if (!is_backup_id(id)) return {};
    const std::string s(id);
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + "T" + s.substr(9, 2) + ":" +
           s.substr(11, 2) + ":" + s.substr(13, 2) + "Z";
}

}  // namespace tandura::sql
