// Lookup with index.html fallback, and one-time decompression of each file on first request.
#include "lib/assets/asset_table.hpp"

#include <zstd.h>

namespace tandura::assets {
namespace {

// Serves embedded files by URL path, decompressing each on first use. `find` strips the query,
// looks the path up, falls back to the index page and gets the text from `body_of`. The file list
// is only read, so lookups take no lock; `m_mutex` guards the cached bodies.
std::string_view strip_query(std::string_view path) {
    const auto cut = path.find_first_of("?#");
    return cut == std::string_view::npos ? path : path.substr(0, cut);
}

}  // namespace

// One empty slot per file. The span does not own the file entries, so they must outlive the table.
asset_table::asset_table(std::span<const embedded_file> files) : m_files(files), m_bodies(files.size()) {}

const embedded_file* asset_table::lookup(std::string_view path) const {
    for (const auto& file : m_files) {
        if (file.path == path) return &file;
    }
    return nullptr;
}

// Applies no fallback, so a path that `find` answers with the index page can still give false
// here.
bool asset_table::contains(std::string_view url_path) const {
    return lookup(strip_query(url_path)) != nullptr;
}

result<const std::string*> asset_table::body_of(const embedded_file& file) const {
    // The slot number comes from the address, so `file` must be an element of `m_files`, never a
    // copy.
    const auto index = static_cast<std::size_t>(&file - m_files.data());
    // Held during decompression too, so simultaneous first requests do the work once.
    std::lock_guard lock(m_mutex);
    if (m_bodies[index]) return m_bodies[index].get();
    auto body = std::make_unique<std::string>(file.original_size, '\0');
    const std::size_t written = ZSTD_decompress(body->data(), body->size(), file.data, file.size);
    // A failure is not cached: the slot stays empty and the next request tries again.
    if (ZSTD_isError(written) || written != file.original_size) {
        return error{"asset", "embedded asset " + std::string(file.path) + " is damaged"};
    }
    m_bodies[index] = std::move(body);
    return m_bodies[index].get();
}

result<asset> asset_table::find(std::string_view url_path) const {
    std::string_view path = strip_query(url_path);
    if (path.empty() || path == "/") path = "/index.html";
    const embedded_file* file = lookup(path);
    if (file == nullptr) file = lookup("/index.html");
    if (file == nullptr) return error{"asset", "the interface was not built into this executable"};
    auto body = body_of(*file);
    if (!body) return body.failure();
    // Path and type are those of the file found, so a fallback is labelled as the index page.
    return asset{file->path, file->mime, body.value()};
}

}  // namespace tandura::assets
