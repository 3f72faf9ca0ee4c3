// DIR.partial is made with mkdir, which fails if it exists: two imports can never share one.
#include "output_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tandura::import {

namespace fs = std::filesystem;

result<std::unique_ptr<output_folder>> output_folder::create(const fs::path& destination) {
    fs::path target = destination;
    // The comparison with the parent ends the loop at "/", which is its own parent.
    while (target.has_filename() == false && target.has_parent_path() && target != target.parent_path())
        target = target.parent_path();  // "out/" names "out"
    std::error_code code;
    if (fs::exists(target, code))
        return error{"exists", target.string() + " already exists: choose another --out, or remove it first"};
    // The partial folder sits beside the destination, so commit can be a plain rename within one
    // parent folder.
    const fs::path partial = target.string() + ".partial";
    // An empty parent means the current folder. mkdir creates a single level, so a named parent
    // must already exist.
    if (!target.parent_path().empty() && !fs::is_directory(target.parent_path(), code))
        return error{"exists", target.parent_path().string() + " is not a folder"};
    if (::mkdir(partial.c_str(), 0755) != 0) {
        if (errno == EEXIST)
            return error{"exists",
                         partial.string() +
                             " exists: another import is writing there, or one was stopped; remove it first"};
        return error{"io", partial.string() + ": " + std::strerror(errno)};
    }
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<output_folder>(new output_folder(target, partial));
}

// Covers paths that end without a commit or an explicit abandon; a committed folder is kept.
output_folder::~output_folder() {
    if (!m_committed && !m_abandoned) abandon();
}

status output_folder::commit() {
    // No replacing: a folder that appeared at DIR meanwhile is not ours to overwrite.
    if (::renameat2(AT_FDCWD, m_partial.c_str(), AT_FDCWD, m_destination.c_str(), RENAME_NOREPLACE) != 0)
        return error{errno == EEXIST ? "exists" : "io", m_destination.string() + ": " + std::strerror(errno)};
    // From here abandon removes the destination instead of the partial folder, and the destructor
    // leaves it alone.
    m_committed = true;
    return success();
}

// Removal errors are dropped, and the flag is set regardless, so the destructor does not try a
// second time.
void output_folder::abandon() noexcept {
    std::error_code ignored;
    fs::remove_all(m_committed ? m_destination : m_partial, ignored);
    m_abandoned = true;
}

}  // namespace tandura::import
