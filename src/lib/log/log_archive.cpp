// libarchive writes the tar (pax) entries and the gzip filter.
#include "lib/log/log_archive.hpp"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <archive.h>
#include <archive_entry.h>

#include "lib/atomic_file.hpp"

namespace tandura::log {
namespace {

namespace fs = std::filesystem;

using archive_ptr = std::unique_ptr<archive, decltype(&archive_write_free)>;
using entry_ptr = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

// Packs the given files into a compressed tar that is built at a temporary path inside
// replace_file's callback. write_log_archive sets up the libarchive writer, passes each file to
// add_file and closes the writer; the first failure ends the run and is returned as a status.
// archive_failure must be called while the writer still exists, because the error text belongs to
// it.
error archive_failure(archive* writer, const std::string& what) {
    const char* why = archive_error_string(writer);
    return {"io", what + ": " + (why != nullptr ? why : "unknown error")};
}

status add_file(archive* writer, const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return success();
    // Read whole before the header is written: the header states the size, and a log that grows
    // meanwhile must not disagree with it.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct stat facts {};
    const bool known = ::stat(file.c_str(), &facts) == 0;
    entry_ptr entry(archive_entry_new(), &archive_entry_free);
    archive_entry_set_pathname(entry.get(), file.filename().c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(content.size()));
    // Without a stat result the entry simply carries no modification time.
    if (known) archive_entry_set_mtime(entry.get(), facts.st_mtime, 0);
    if (archive_write_header(writer, entry.get()) != ARCHIVE_OK)
        return archive_failure(writer, "cannot add a log file");
    if (!content.empty() && archive_write_data(writer, content.data(), content.size()) < 0) {
        return archive_failure(writer, "cannot add a log file");
    }
    return success();
}

}  // namespace

status write_log_archive(const std::vector<fs::path>& files, const fs::path& target) {
    return replace_file(target, [&](const fs::path& temporary) -> status {
        // Frees the writer on every return path, including the early ones.
        archive_ptr writer(archive_write_new(), &archive_write_free);
        if (!writer) return error{"io", "cannot start the archive"};
        if (archive_write_add_filter_gzip(writer.get()) != ARCHIVE_OK ||
            archive_write_set_format_pax_restricted(writer.get()) != ARCHIVE_OK ||
            archive_write_open_filename(writer.get(), temporary.c_str()) != ARCHIVE_OK) {
            return archive_failure(writer.get(), "cannot start the archive");
        }
        for (const auto& file : files) {
            if (auto added = add_file(writer.get(), file); !added) return added;
        }
        // Closed explicitly because the last compressed bytes are flushed here; leaving it to the
        // deleter would discard a write error.
        if (archive_write_close(writer.get()) != ARCHIVE_OK)
            return archive_failure(writer.get(), "cannot finish the archive");
        return success();
    });
}

}  // namespace tandura::log
