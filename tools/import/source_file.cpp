// File checks before any parsing, so an unreadable or empty input is named as such rather than as a format
// problem.
#include "source_file.hpp"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace tandura::import {
namespace {

// Opens input files, measures and hashes them, and loads their text. inspect_source comes first:
// it reads the file through once for its size and SHA-256, and read_whole then relies on that size
// for its buffer. Failures go to the diagnostics and return an empty optional, while the handles
// are released on every path by their owners.
struct file_closer {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

struct digest_freer {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

// The zeros mean no line or column, since the problem concerns the file as a whole.
void unreadable(diagnostics& found, const std::string& name, const std::string& reason) {
    found.error("unreadable_file", "the file cannot be read: " + reason, {name, 0, 0, {}, {}});
}

}  // namespace

std::optional<source_file> inspect_source(const std::string& role, const std::string& path,
                                          diagnostics& found) {
    source_file file{role, path, std::filesystem::path(path).filename().string(), 0, {}};
    std::error_code code;
    // On POSIX systems fopen can open a folder for reading and fail only at the first read, so
    // this is checked first. With an error code the check does not throw; a missing path gives
    // false and is reported by fopen below.
    if (std::filesystem::is_directory(path, code)) {
        unreadable(found, file.name, "it is a folder");
        return std::nullopt;
    }
    file_handle handle(std::fopen(path.c_str(), "rb"));
    if (!handle) {
        unreadable(found, file.name, std::strerror(errno));
        return std::nullopt;
    }
    std::unique_ptr<EVP_MD_CTX, digest_freer> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        unreadable(found, file.name, "SHA-256 is unavailable");
        return std::nullopt;
    }
    // Reading in pieces of 1 MiB keeps memory use the same for a file of any size.
    std::string buffer(std::size_t{1} << 20, '\0');
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), handle.get());
        if (got > 0) {
            EVP_DigestUpdate(context.get(), buffer.data(), got);
            file.bytes += got;
        }
        // A short read means the end or an error, which ferror tells apart below. A file of
        // exactly 1 MiB takes a second read that returns 0.
        if (got < buffer.size()) break;
    }
    if (std::ferror(handle.get())) {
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
        // The high half of the byte goes first, so 0xAF becomes "af" and the 32 bytes of SHA-256
        // become 64 characters.
        file.sha256 += hex[digest[i] >> 4];
        file.sha256 += hex[digest[i] & 0xF];
    }
    return file;
}

std::optional<std::string> read_whole(const source_file& file, diagnostics& found) {
    file_handle handle(std::fopen(file.path.c_str(), "rb"));
    if (!handle) {
        unreadable(found, file.name, std::strerror(errno));
        return std::nullopt;
    }
    std::string text(file.bytes, '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), handle.get());
    // Drops the unused zero bytes if fewer were read than inspect_source counted.
    text.resize(got);
    return text;
}

}  // namespace tandura::import
