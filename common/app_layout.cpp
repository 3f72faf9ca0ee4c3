// Tells the installed layout from the build tree by the executable's own directory, never by PATH or the
// working directory.
#include "common/app_layout.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tandura::layout {
namespace {

namespace fs = std::filesystem;

// Relative to the install prefix, as configured for `cmake --install`.
const fs::path bindir = TANDURA_INSTALL_BINDIR;
const fs::path libexecdir = TANDURA_INSTALL_LIBEXECDIR;
const fs::path datadir = TANDURA_INSTALL_DATADIR;
constexpr const char* own_folder = "tandura";  // under libexec and share

// "a/b/" and "a/./b" as "a/b", so the last component is the directory's own name.
fs::path normal_directory(const fs::path& dir) {
    fs::path normal = dir.lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();
    return normal;
}

// The prefix when `dir` ends with the components of `relative`.
std::optional<fs::path> prefix_above(const fs::path& dir, const fs::path& relative) {
    fs::path prefix = normal_directory(dir);
    std::vector<fs::path> parts(relative.begin(), relative.end());
    std::reverse(parts.begin(), parts.end());  // matched from the innermost folder outwards
    for (const fs::path& part : parts) {
        if (prefix.filename() != part) return std::nullopt;
        prefix = prefix.parent_path();
    }
    return prefix;
}

std::optional<app_layout> installed_under(const std::optional<fs::path>& prefix) {
    if (!prefix) return std::nullopt;
    fs::path resources = *prefix / datadir / own_folder;
    std::error_code ec;
    if (!fs::is_directory(resources, ec)) return std::nullopt;
    return app_layout{std::move(resources), *prefix / libexecdir / own_folder};
}

}  // namespace

app_layout from_host_dir(const fs::path& host_dir) {
    if (auto installed = installed_under(prefix_above(host_dir, bindir))) return *installed;
    return {host_dir, host_dir / "binaries"};
}

app_layout from_helper_dir(const fs::path& helper_dir) {
    if (auto installed = installed_under(prefix_above(helper_dir, libexecdir / own_folder)))
        return *installed;
    return {normal_directory(helper_dir).parent_path(), helper_dir};
}

fs::path bundle_dir(const fs::path& resource_dir, std::string_view version) {
    return resource_dir / "_internal" / "bundles" / std::string(version);
}

result<fs::path> own_directory() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return error{"io", "cannot locate the executable: " + ec.message()};
    return exe.parent_path();
}

}  // namespace tandura::layout
