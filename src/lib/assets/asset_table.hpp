// The interface's built files, carried compressed inside the executable and looked up by URL path.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace tandura::assets {

struct embedded_file {
    std::string_view path;  // URL path, e.g. "/index.html"
    std::string_view mime;
    const unsigned char* data;  // zstd frame
    std::size_t size;
    std::size_t original_size;
};

// Defined by the source the build generates from the interface build; only the executable links it.
std::span<const embedded_file> embedded_files();
// The application icons (icons/*.png), for the window; generated the same way.
std::span<const embedded_file> icon_files();

struct asset {
    std::string_view path;
    std::string_view mime;
    const std::string* body;  // decompressed; lives as long as the table
};

class asset_table {
public:
    explicit asset_table(std::span<const embedded_file> files);
    asset_table(const asset_table&) = delete;
    asset_table& operator=(const asset_table&) = delete;

    // "/" and every unknown path answer with /index.html, so client-side routes survive a reload.
    // Query strings and fragments are ignored. Thread-safe.
    [[nodiscard]] result<asset> find(std::string_view url_path) const;
    [[nodiscard]] bool contains(std::string_view url_path) const;

private:
    const embedded_file* lookup(std::string_view path) const;
    result<const std::string*> body_of(const embedded_file& file) const;

    std::span<const embedded_file> m_files;
    mutable std::mutex m_mutex;
    mutable std::vector<std::unique_ptr<std::string>> m_bodies;  // parallel to m_files, filled on first use
};

}  // namespace tandura::assets
