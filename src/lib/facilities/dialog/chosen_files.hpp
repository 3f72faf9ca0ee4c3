// Files the user chose in a file dialog, known to the page only by a token: the page can use a file the user
// picked, never name one.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tandura::facilities {

enum class file_use { read, write };

class chosen_files {
public:
    using clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes lifetime{30};

    // A new random token for `file`, valid for `use` only, until it is spent or its lifetime ends.
    std::string grant(std::filesystem::path file, file_use use, clock::time_point now = clock::now());

    // The file behind `token`, if it was granted for `use` and is still valid. The token stays valid: a use
    // that failed (a full disk, a refused restore) can be tried again with it.
    std::optional<std::filesystem::path> find(const std::string& token, file_use use,
                                              clock::time_point now = clock::now());

    // Whether the user chose `file` (the same path, as the dialog gave it) for any use still valid.
    bool was_chosen(const std::filesystem::path& file, clock::time_point now = clock::now());

    // Ends `token` after its use has succeeded.
    void spend(const std::string& token);

private:
    struct grant_record {
        std::filesystem::path file;
        file_use use = file_use::read;
        clock::time_point expires;
    };
    std::mutex m_mutex;
    std::unordered_map<std::string, grant_record> m_grants;
};

}  // namespace tandura::facilities
