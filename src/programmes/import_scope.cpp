// Scope checks on canonical paths, so neither `..` nor a symbolic link leads outside.
#include "programmes/import_scope.hpp"

#include <algorithm>

namespace tandura::programmes {
namespace {

namespace fs = std::filesystem;

// Compares whole path components, not characters. With root /data/in, /data/in/a.csv matches the
// root fully and has a part left over, so it passes; /data/in2/a.csv differs at the third
// component, and the root itself has nothing left over. Both paths must be canonical already.
bool is_below(const fs::path& file, const fs::path& root) {
    const auto [root_end, file_at] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return root_end == root.end() && file_at != file.end();
}

error refusal(const std::string& role, const std::string& why) {
    return {"import_scope", role + ": " + why};
}

result<fs::path> canonical_of(const fs::path& path, const std::string& role) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (ec) return refusal(role, "cannot open " + path.string() + ": " + ec.message());
    return canonical;
}

result<fs::path> regular_file(fs::path canonical, const fs::path& named, const std::string& role) {
    std::error_code ec;
    // An error while testing also gives false, so one message covers folders, devices and files
    // that have since vanished.
    if (!fs::is_regular_file(canonical, ec)) return refusal(role, named.string() + " is not a file");
    return canonical;
}

}  // namespace

import_scope::import_scope(std::optional<fs::path> root) {
    if (!root) return;
    std::error_code ec;
    fs::path canonical = fs::canonical(*root, ec);
    // A root that cannot be resolved is still kept, in plain absolute form, so check() goes on
    // comparing against it instead of reporting that no import folder was given.
    m_root = ec ? fs::absolute(*root).lexically_normal() : std::move(canonical);
}

result<fs::path> import_scope::check(const std::string& path, const std::string& role) const {
    if (path.empty()) return refusal(role, "no file was given");
    if (!fs::path(path).is_absolute()) return refusal(role, "the path must be absolute: " + path);
    if (!m_root) {
        return refusal(
            role, "refused: " + path + " was not chosen in the file dialog, and no import folder was given");
    }
    // Links and `..` are resolved before the comparison; comparing the text as given would let
    // /in/../etc/x pass as below /in. From here on the resolved path is the one tested and
    // returned.
    auto canonical = canonical_of(path, role);
    if (!canonical) return canonical;
    if (!is_below(canonical.value(), *m_root)) {
        return refusal(role, "refused: " + path + " is outside the import folder " + m_root->string());
    }
    return regular_file(std::move(canonical.value()), path, role);
}

// Skips the root comparison, since the user's choice in the dialog is the permission. Callers must
// therefore pass only paths that came from a dialog token.
result<fs::path> import_scope::chosen(const fs::path& file, const std::string& role) {
    auto canonical = canonical_of(file, role);
    if (!canonical) return canonical;
    return regular_file(std::move(canonical.value()), file, role);
}

}  // namespace tandura::programmes
