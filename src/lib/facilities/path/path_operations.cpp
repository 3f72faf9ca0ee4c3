// Lexical path operations on std::filesystem, with the trailing-separator rules made explicit.
#include "lib/facilities/path/path_operations.hpp"

namespace tandura::facilities::paths {
namespace {

namespace fs = std::filesystem;

// Computes path results from text alone, using std::filesystem::path for splitting and joining.
// Trailing separators are stripped here first or last, because the standard path type treats
// "a/b/" as having an empty last component; a lone "/" is kept, since it is the root. join() and
// resolve() build a path and finish in normalize(), while the component functions trim their input
// and then split it.
std::string without_trailing_separator(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    std::string out = fs::path(path).lexically_normal().string();
    if (out.empty()) return ".";
    // lexically_normal() keeps a trailing separator: "a/b/.." becomes "a/", which is cut to "a"
    // here.
    return without_trailing_separator(std::move(out));
}

std::string join(const std::vector<std::string>& parts) {
    fs::path joined;
    for (const auto& part : parts) joined /= part;
    return normalize(joined.string());
}

std::string resolve(const fs::path& base, const std::vector<std::string>& parts) {
    // An absolute part also replaces `base`: base "/w" with "a", "/b", "c" gives "/b/c".
    fs::path joined = base;
    for (const auto& part : parts) joined /= part;
    return normalize(joined.string());
}

result<std::string> basename(std::string_view path, std::optional<std::string_view> ext) {
    const std::string trimmed = without_trailing_separator(std::string(path));
    std::string name = fs::path(trimmed).filename().string();
    if (name.empty() || trimmed == "/")
        return error{"path", "the path `" + std::string(path) + "` has no file name"};
    // The name must be longer than `ext`, so ".txt" without ".txt" stays whole, while "report.txt"
    // (10 characters less 4) becomes "report".
    if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) {
        name.resize(name.size() - ext->size());
    }
    return name;
}

result<std::string> dirname(std::string_view path) {
    const std::string trimmed = without_trailing_separator(std::string(path));
    if (trimmed.empty()) return error{"path", "the empty path has no parent"};
    // The root is its own parent, so walking upwards has to stop when the result no longer
    // changes.
    if (trimmed == "/") return std::string("/");
    const fs::path parent = fs::path(trimmed).parent_path();
    // A bare name such as "file" has an empty parent path, reported as the current directory.
    if (parent.empty()) return std::string(".");
    return without_trailing_separator(parent.string());
}

result<std::string> extname(std::string_view path) {
    const std::string ext = fs::path(without_trailing_separator(std::string(path))).extension().string();
    // A size of 1 is the lone dot of "name."; ".profile" gives 0, because a leading dot starts a
    // name and not an extension.
    if (ext.size() <= 1) return error{"path", "the path `" + std::string(path) + "` has no extension"};
    return ext.substr(1);
}

bool is_absolute(std::string_view path) {
    return fs::path(path).is_absolute();
}

}  // namespace tandura::facilities::paths
