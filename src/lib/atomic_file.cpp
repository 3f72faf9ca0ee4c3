// Temporary file, fsync, rename, fsync of the directory.
#include "lib/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace tandura {
namespace {

namespace fs = std::filesystem;

error io_failure(const std::string& what) {
    return {"io", what + ": " + std::strerror(errno)};
}

// Opens the file afresh because the writer has already closed its own descriptor; fsync acts on
// the file, so a read-only one will do.
status sync_file(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return io_failure("cannot open " + file.filename().string() + " to flush it");
    const int synced = ::fsync(fd);
    ::close(fd);
    if (synced != 0) return io_failure("cannot flush " + file.filename().string() + " to disk");
    return success();
}

// SQLite names its rollback journal this way, so a stale one could be applied to a new database.
// Errors are dropped, as either file may be absent.
void remove_with_journal(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(fs::path(file.native() + "-journal"), ec);
}

}  // namespace

// Hidden, so a half-written file never looks like a finished one in the user's folder.
fs::path temporary_beside(const fs::path& target) {
    // `data/a.db` gives `data/.a.db.partial`; the shared directory keeps the rename within one
    // file system.
    return target.parent_path() / ("." + target.filename().string() + ".partial");
}

void sync_directory(const fs::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

status replace_file(const fs::path& target, const std::function<status(const fs::path& temporary)>& write) {
    const fs::path temporary = temporary_beside(target);
    // The temporary name is fixed, so a stopped run may have left one here.
    remove_with_journal(temporary);
    status written = write(temporary);
    // Must come before the rename, or a power cut could leave `target` naming incomplete content.
    if (written) written = sync_file(temporary);
    if (written) {
        std::error_code ec;
        fs::rename(temporary, target, ec);
        if (ec)
            written = error{"io", "cannot put " + target.filename().string() + " in place: " + ec.message()};
    }
    if (!written) {
        remove_with_journal(temporary);
        return written;
    }
    // A bare file name has an empty parent path, which cannot be opened.
    sync_directory(target.parent_path().empty() ? fs::path(".") : target.parent_path());
    return success();
}

status replace_file_with(const fs::path& target, std::string_view bytes) {
    return replace_file(target, [bytes](const fs::path& temporary) -> status {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return io_failure("cannot create " + temporary.filename().string());
        std::size_t done = 0;
        while (done < bytes.size()) {
            // A write may be partial: if 4 of 10 bytes go out, the next pass sends 6 from offset
            // 4.
            const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) {
                // Built before the close, which could overwrite errno.
                const error failed = io_failure("cannot write " + temporary.filename().string());
                ::close(fd);
                return failed;
            }
            done += static_cast<std::size_t>(wrote);
        }
        // Some file systems report a delayed write error only here.
        if (::close(fd) != 0) return io_failure("cannot write " + temporary.filename().string());
        return success();
    });
}

}  // namespace tandura
