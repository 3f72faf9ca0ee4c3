// A scratch directory for one test, removed with everything in it when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tandura::testing {

// Owns one uniquely named directory from construction to destruction.
class temporary_directory {
public:
    temporary_directory() {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "tandura-simulate-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~temporary_directory() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing from a destructor. An empty
        // path means nothing was created.
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    // A copy's destructor would remove the directory while the original still uses it.
    temporary_directory(const temporary_directory&) = delete;
    temporary_directory& operator=(const temporary_directory&) = delete;

    [[nodiscard]] std::string file(const std::string& name) const { return (m_path / name).string(); }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace tandura::testing
