// The host's diagnostic log: one line per event in files that rotate by size, holding no workspace content
// and no path outside the application's own folders.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace tandura::log {

inline constexpr const char* log_file_name = "host.log";

struct log_options {
    std::filesystem::path directory;
    std::uintmax_t max_file_bytes = std::uintmax_t{1024} * 1024;
    int max_files = 5;  // host.log, host.log.1 … host.log.4 (the oldest)
    // Paths below these may be written as they are; any other path is written as "<path>".
    std::vector<std::filesystem::path> own_folders;
};

class rotating_log {
public:
    explicit rotating_log(log_options options);
    rotating_log(const rotating_log&) = delete;
    rotating_log& operator=(const rotating_log&) = delete;
    rotating_log(rotating_log&&) = delete;
    rotating_log& operator=(rotating_log&&) = delete;
    ~rotating_log();

    // Creates the directory and opens host.log for appending.
    status open();
    // "2025-06-01T08:30:00.123Z INFO sql: message", with line breaks and control characters escaped and
    // foreign paths masked. When host.log would pass its size, the files shift by one and the oldest goes.
    void write(std::string_view level, std::string_view component, std::string_view message,
               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    // The files that exist, oldest first.
    [[nodiscard]] std::vector<std::filesystem::path> files() const;
    [[nodiscard]] const std::filesystem::path& directory() const { return m_options.directory; }

private:
    void rotate();

    log_options m_options;
    mutable std::mutex m_mutex;
    int m_fd = -1;
    std::uintmax_t m_size = 0;
};

// Replaces every absolute path in `text` that is not inside one of `own_folders` with "<path>". A path runs
// from a "/" at the start of the text or after a blank, quote, parenthesis, "=" or "," to the next blank,
// quote, comma, semicolon, closing parenthesis or ": ".
std::string mask_paths(std::string_view text, const std::vector<std::filesystem::path>& own_folders);

// The process's log. Until start_host_log succeeds, lines go nowhere (start-up failures still reach stderr).
status start_host_log(log_options options);
void info(std::string_view component, std::string_view message);
void warning(std::string_view component, std::string_view message);
void failure(std::string_view component, std::string_view message);
std::filesystem::path host_log_directory();
std::vector<std::filesystem::path> host_log_files();

}  // namespace tandura::log
