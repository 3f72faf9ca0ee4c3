// Each unfinished step is recorded in a small file naming what it writes; the rename that ends a restore is
// what tells the next start whether the copy it kept is a leftover.
#include "lib/facilities/sql/workspace_leftovers.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "lib/atomic_file.hpp"

namespace tandura::sql {
namespace {

namespace fs = std::filesystem;

fs::path with_suffix(const fs::path& file, std::string_view suffix) {
    return {file.native() + std::string(suffix)};
}

fs::path restore_record(const fs::path& file) {
    return with_suffix(file, ".restore-pending");
}

fs::path backup_record(const fs::path& file) {
    return with_suffix(file, ".backup-pending");
}

std::string read_whole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void remove_into(const fs::path& file, std::vector<fs::path>& removed) {
    std::error_code ec;
    if (fs::remove(file, ec)) removed.push_back(file);
}

// A database and its rollback journal (copies are written with one).
void remove_database_into(const fs::path& file, std::vector<fs::path>& removed) {
    remove_into(file, removed);
    remove_into(with_suffix(file, "-journal"), removed);
}

}  // namespace

fs::path restore_staging(const fs::path& file) {
    return with_suffix(file, ".restoring");
}

status note_restore(const fs::path& file, const fs::path& kept) {
    return replace_file_with(restore_record(file), kept.filename().string());
}

void end_restore_note(const fs::path& file) {
    std::error_code ec;
    fs::remove(restore_record(file), ec);
}

status note_backup(const fs::path& file, const fs::path& target) {
    return replace_file_with(backup_record(file), target.string());
}

void end_backup_note(const fs::path& file) {
    std::error_code ec;
    fs::remove(backup_record(file), ec);
}

std::vector<fs::path> clean_leftovers(const fs::path& file) {
    std::vector<fs::path> removed;
    const fs::path staging = restore_staging(file);
    if (fs::exists(restore_record(file))) {
        // Only a name beside the workspace: the record cannot point elsewhere.
        const fs::path kept = file.parent_path() / fs::path(read_whole(restore_record(file))).filename();
        // The staged backup is renamed over the workspace as the restore's last step: still there, the
        // restore never happened and the kept copy is the workspace a second time.
        if (fs::exists(staging) && kept.filename().string().starts_with(file.filename().string() + ".")) {
            remove_database_into(kept, removed);
        }
        remove_database_into(temporary_beside(kept), removed);
        remove_into(restore_record(file), removed);
    }
    remove_database_into(staging, removed);
    remove_database_into(temporary_beside(staging), removed);
    if (fs::exists(backup_record(file))) {
        const fs::path target = read_whole(backup_record(file));
        if (target.is_absolute()) remove_database_into(temporary_beside(target), removed);
        remove_into(backup_record(file), removed);
    }
    return removed;
}

}  // namespace tandura::sql
