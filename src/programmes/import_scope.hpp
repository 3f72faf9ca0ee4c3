// Which files an import may read: those under the folder the host was started with, or those the user chose
// in the host's own file dialog. A page never widens it.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "common/result.hpp"

namespace tandura::programmes {

class import_scope {
public:
    // `root`: every regular file below it may be imported (serve mode's `--import-root`); none when unset.
    explicit import_scope(std::optional<std::filesystem::path> root);

    // The user chose these in the host's dialog: they may be imported from now on.
    void allow(const std::filesystem::path& chosen);

    // The file as it really is (links resolved) when it is in scope and readable; otherwise why not.
    result<std::filesystem::path> check(const std::string& path, const std::string& role) const;

private:
    std::optional<std::filesystem::path> m_root;  // canonical
    mutable std::mutex m_mutex;
    std::set<std::filesystem::path> m_chosen;  // canonical
};

}  // namespace tandura::programmes
