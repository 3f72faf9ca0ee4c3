// The folder file dialogs start in: the last one a file was chosen in, kept in memory and in the config
// folder, else the user's Documents folder.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "lib/facilities/dialog/file_request.hpp"

namespace tandura::facilities {

class remembered_folder {
public:
    // `file` keeps the folder between runs; `fallback` is where dialogs start before any choice (may be
    // empty).
    remembered_folder(std::filesystem::path file, std::filesystem::path fallback);

    // The last folder used while it still exists, else the fallback.
    [[nodiscard]] std::filesystem::path start() const;
    // The folder of the first chosen file becomes the next start; nothing chosen leaves it.
    void remember(const std::vector<std::filesystem::path>& chosen);

private:
    std::filesystem::path m_file;
    std::filesystem::path m_fallback;
    std::optional<std::filesystem::path> m_last;
};

// `inner` started in the remembered folder, which learns from each answer.
file_chooser remembering_chooser(file_chooser inner, std::shared_ptr<remembered_folder> folder);

}  // namespace tandura::facilities
