// DIR.partial is made with mkdir, which fails if it exists: two imports can never share one.
#include "output_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tandura::import {

namespace fs = std::filesystem;

namespace {

status sync_path(const fs::path& path, int flags) {
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) return error{"io", path.string() + ": " + std::strerror(errno)};
    const int synced = ::fsync(descriptor);
    const int saved = errno;
    ::close(descriptor);
    if (synced != 0) return error{"io", path.string() + ": cannot write to disk: " + std::strerror(saved)};
    return success();
}

// Every file under `folder`, then every folder, deepest first, then `folder` itself.
status sync_tree(const fs::path& folder) {
    std::error_code code;
    std::vector<fs::path> folders;
    for (auto entry = fs::recursive_directory_iterator(folder, code); !code && entry != fs::end(entry);
         entry.increment(code)) {
        if (entry->is_directory(code)) {
            folders.push_back(entry->path());
        } else if (auto synced = sync_path(entry->path(), O_RDONLY); !synced) {
            return synced;
        }
    }
    if (code) return error{"io", folder.string() + ": " + code.message()};
    std::reverse(folders.begin(), folders.end());
    for (const auto& inner : folders)
        if (auto synced = sync_path(inner, O_RDONLY | O_DIRECTORY); !synced) return synced;
    return sync_path(folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace

result<std::unique_ptr<output_folder>> output_folder::create(const fs::path& destination) {
    fs::path target = destination;
    while (!target.has_filename() && target.has_parent_path() && target != target.parent_path())
        target = target.parent_path();  // "out/" names "out"
    std::error_code code;
    if (fs::exists(target, code))
        return error{"exists", target.string() + " already exists: choose another --out, or remove it first"};
    const fs::path partial = target.string() + ".partial";
    if (!target.parent_path().empty() && !fs::is_directory(target.parent_path(), code))
        return error{"exists", target.parent_path().string() + " is not a folder"};
    if (::mkdir(partial.c_str(), 0755) != 0) {
        if (errno == EEXIST)
            return error{"exists",
                         partial.string() +
                             " exists: another import is writing there, or one was stopped; remove it first"};
        return error{"io", partial.string() + ": " + std::strerror(errno)};
    }
    return std::unique_ptr<output_folder>(new output_folder(target, partial));
}

// Covers paths that end without a commit or an explicit abandon; a committed folder is kept.
output_folder::~output_folder() {
    if (!m_committed && !m_abandoned) abandon();
}

status output_folder::commit() {
    // The files, then the folders holding them, reach the disk before the rename makes the programme
    // visible, and the parent after it: a crash leaves either no programme or a whole one.
    if (auto synced = sync_tree(m_partial); !synced) return synced;
    // No replacing: a folder that appeared at DIR meanwhile is not ours to overwrite.
    if (::renameat2(AT_FDCWD, m_partial.c_str(), AT_FDCWD, m_destination.c_str(), RENAME_NOREPLACE) != 0)
        return error{errno == EEXIST ? "exists" : "io", m_destination.string() + ": " + std::strerror(errno)};
    m_committed = true;
    const fs::path parent = m_destination.has_parent_path() ? m_destination.parent_path() : fs::path(".");
    return sync_path(parent, O_RDONLY | O_DIRECTORY);
}

// Removal errors are dropped, and the flag is set regardless, so the destructor does not try a
// second time.
void output_folder::abandon() noexcept {
    std::error_code ignored;
    fs::remove_all(m_committed ? m_destination : m_partial, ignored);
    m_abandoned = true;
}

}  // namespace tandura::import
