// Scope checks on canonical paths, so neither `..` nor a symbolic link leads outside.
#include "programmes/import_scope.hpp"

#include <algorithm>

namespace tandura::programmes {
namespace {

namespace fs = std::filesystem;

bool is_below(const fs::path& file, const fs::path& root) {
    const auto [root_end, file_at] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return root_end == root.end() && file_at != file.end();
}

}  // namespace

import_scope::import_scope(std::optional<fs::path> root) {
    if (!root) return;
    std::error_code ec;
    fs::path canonical = fs::canonical(*root, ec);
    m_root = ec ? fs::absolute(*root).lexically_normal() : std::move(canonical);
}

void import_scope::allow(const fs::path& chosen) {
    std::error_code ec;
    fs::path canonical = fs::canonical(chosen, ec);
    if (ec) return;
    std::lock_guard lock(m_mutex);
    m_chosen.insert(std::move(canonical));
}

result<fs::path> import_scope::check(const std::string& path, const std::string& role) const {
    const auto refused = [&role](const std::string& why) { return error{"import_scope", role + ": " + why}; };
    if (path.empty()) return refused("no file was given");
    if (!fs::path(path).is_absolute()) return refused("the path must be absolute: " + path);
    std::error_code ec;
    const fs::path canonical = fs::canonical(path, ec);
    if (ec) return refused("cannot open " + path + ": " + ec.message());
    bool allowed = m_root && is_below(canonical, *m_root);
    if (!allowed) {
        std::lock_guard lock(m_mutex);
        allowed = m_chosen.contains(canonical);
    }
    if (!allowed) {
        return refused(m_root ? "refused: " + path + " is outside the import folder " + m_root->string()
                              : "refused: " + path + " was not chosen in the file dialog");
    }
    if (!fs::is_regular_file(canonical, ec)) return refused(path + " is not a file");
    return canonical;
}

}  // namespace tandura::programmes
