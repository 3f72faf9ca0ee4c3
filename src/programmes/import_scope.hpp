// Which files an import may read: those under the folder the host was started with, or those the user chose
// in the host's own file dialog. A page never widens it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace tandura::programmes {

class import_scope {
public:
    // `root`: every regular file below it may be imported (serve mode's `--import-root`); none when unset.
    explicit import_scope(std::optional<std::filesystem::path> root);

    // A path the page named: the file as it really is (links resolved) when it is below the root and is a
    // file; otherwise why not.
    [[nodiscard]] result<std::filesystem::path> check(const std::string& path, const std::string& role) const;

    // A file the user chose in the host's own dialog, wherever it is; it must still be a file.
    static result<std::filesystem::path> chosen(const std::filesystem::path& file, const std::string& role);

private:
    std::optional<std::filesystem::path> m_root;  // canonical
};

}  // namespace tandura::programmes
