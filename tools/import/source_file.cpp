// File checks before any parsing, so an unreadable or empty input is named as such rather than as a format
// problem.
#include "source_file.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "input_limits.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

// Opens input files, measures and hashes them, and loads one into memory, reporting problems to
// the caller's diagnostics. Both public functions go through open_regular, which returns an owning
// handle, or null with the problem already reported, so they simply return nothing in that case.
// inspect_source has to come first, because the byte count it fills in sets how much read_whole
// reads. The deleters tie the C stream and the digest context to their scope, so early returns
// release them.
struct file_closer {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

struct digest_freer {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

// Line and column are 0 because the problem concerns the whole file, not a place in it.
void unreadable(diagnostics& found, const std::string& name, const std::string& reason) {
    found.error("unreadable_file", "the file cannot be read: " + reason, {name, 0, 0, {}, {}});
}

// Opens `path` only when it is a regular file: a device (/dev/zero), a pipe or a socket would be read
// forever or block, and a folder is no input. Opening without blocking lets a FIFO be refused at once.
file_handle open_regular(const std::string& path, const std::string& name, diagnostics& found,
                         std::uint64_t* size = nullptr) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        unreadable(found, name, std::strerror(errno));
        return nullptr;
    }
    // Zeroed first, so the folder test below reads a defined mode even when fstat fails.
    struct stat about {};
    if (::fstat(descriptor, &about) != 0 || !S_ISREG(about.st_mode)) {
        const bool folder = S_ISDIR(about.st_mode);
        ::close(descriptor);
        unreadable(found, name,
                   folder ? "it is a folder" : "it is not a regular file (a device, pipe or socket)");
        return nullptr;
    }
    // Taken from the open descriptor rather than the path, so the size belongs to the very file
    // that is read next.
    if (size != nullptr) *size = static_cast<std::uint64_t>(about.st_size);
    // Regular files never block; reads go on as usual.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes both; on failure it still has to
    // be closed here.
    file_handle handle(::fdopen(descriptor, "rb"));
    if (!handle) {
        ::close(descriptor);
        unreadable(found, name, std::strerror(errno));
    }
    return handle;
}

}  // namespace

std::optional<source_file> inspect_source(const std::string& role, const std::string& path,
                                          diagnostics& found) {
    source_file file{role, path, std::filesystem::path(path).filename().string(), 0, {}, {}};
    std::uint64_t size = 0;
    file_handle handle = open_regular(path, file.name, found, &size);
    if (!handle) return std::nullopt;
    const std::uint64_t most = role == "genotypes" ? max_genotype_file_bytes : max_table_file_bytes;
    // Checked before hashing, so an oversized file is refused without being read. A file of
    // exactly the limit passes.
    if (size > most) {
        found.error("file_too_large",
                    "the file is larger than the " + with_thousands(most >> 30) + " GiB " +
                        (role == "genotypes" ? "a genotype file" : "a table") + " may be",
                    {file.name, 0, 0, {}, {}});
        return std::nullopt;
    }
    std::unique_ptr<EVP_MD_CTX, digest_freer> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        unreadable(found, file.name, "SHA-256 is unavailable");
        return std::nullopt;
    }
    std::string buffer(std::size_t{1} << 20, '\0');
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), handle.get());
        if (got > 0) {
            EVP_DigestUpdate(context.get(), buffer.data(), got);
            // Counts the bytes actually hashed, not the size fstat gave, so the recorded size and
            // the SHA-256 describe the same data.
            file.bytes += got;
        }
        // A short read means end of file or an error, and ferror tells which afterwards. A file of
        // exactly 1 MiB takes a second read that returns 0.
        if (got < buffer.size()) break;
    }
    if (std::ferror(handle.get()) != 0) {
        unreadable(found, file.name, std::strerror(errno));
        return std::nullopt;
    }
    if (file.bytes == 0) {
        found.error("empty_file", "the file is empty", {file.name, 0, 0, {}, {}});
        return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static constexpr char hex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: the byte 0x3A becomes "3a", and the 32 bytes of a SHA-256 become
        // 64 characters.
        file.sha256 += hex[digest[i] >> 4];
        file.sha256 += hex[digest[i] & 0xF];
    }
    return file;
}

std::optional<std::string> read_whole(const source_file& file, diagnostics& found) {
    file_handle handle = open_regular(file.path, file.name, found);
    if (!handle) return std::nullopt;
    std::string text(file.bytes, '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), handle.get());
    // Drops the zero padding when fewer bytes arrive than were counted earlier.
    text.resize(got);
    return text;
}

}  // namespace tandura::import
