// Appends log lines with write(2) under a mutex, so lines from worker threads never interleave.
#include "lib/log/host_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

namespace tandura::log {
namespace {

namespace fs = std::filesystem;

// One message may not fill the log on its own.
constexpr std::size_t k_max_message = 4000;

// Turns each log call into one escaped, path-masked line and appends it to a file that rotates by
// size. The free functions fetch the process-wide log through current() and pass the message to
// rotating_log::write, which builds the line before taking the log's mutex and rotates first when
// the line would not fit. Until start_host_log has installed an opened log, messages are dropped.
// Two mutexes are in play: one guards the pointer to the log, the other its descriptor, size and
// files.
std::string timestamp(std::chrono::system_clock::time_point now) {
    // 12345 ms after the epoch leaves 345 here and prints as 1970-01-01T00:00:12.345Z.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    // The reentrant form is needed because write() formats its line before it holds the mutex.
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis));
    return std::string(text, length) + fraction;
}

// One event, one line: breaks and control characters are written as escapes.
std::string one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The limit counts input bytes, so escapes can make the result longer than 4000.
    for (const char c : text.substr(0, k_max_message)) {
        // Where char is signed, UTF-8 bytes would be negative and pass for control characters; as
        // unsigned they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += ' ';
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    if (text.size() > k_max_message) out += " [cut]";
    return out;
}

// `at` must be a valid index. The slash in "and/or" starts no path, the one in "dir=/srv" does.
bool starts_path(std::string_view text, std::size_t at) {
    if (text[at] != '/') return false;
    if (at == 0) return true;
    const char before = text[at - 1];
    return before == ' ' || before == '"' || before == '\'' || before == '(' || before == '=' ||
           before == ',' || before == '[' || before == '`';
}

std::size_t path_end(std::string_view text, std::size_t from) {
    std::size_t at = from;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '"' || c == '\'' || c == ',' || c == ';' || c == ')' || c == ']' || c == '`' ||
            c == '\n' || c == '\t') {
            break;
        }
        // "/srv/a: denied" ends before the colon, while "/srv/a:12" keeps its line number.
        if (c == ':' && (at + 1 == text.size() || text[at + 1] == ' ')) break;
        ++at;
    }
    return at;
}

bool inside(const fs::path& path, const fs::path& folder) {
    // An empty root would become the prefix "/" below and make every absolute path count as
    // inside.
    if (folder.empty()) return false;
    // Resolves ".." by text alone: "/srv/app/../x" becomes "/srv/x", which is not inside
    // "/srv/app".
    const std::string candidate = path.lexically_normal().string();
    std::string root = folder.lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The added slash keeps "/srv/app2" out of "/srv/app".
    return candidate == root || candidate.starts_with(root + "/");
}

struct process_log {
    std::mutex mutex;
    std::shared_ptr<rotating_log> log;
};

process_log& process() {
    // Never destroyed: worker threads may log during exit.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static auto* instance = new process_log;
    return *instance;
}

// Hands out a shared copy, so a caller can finish writing without this lock even if start_host_log
// swaps the log meanwhile.
std::shared_ptr<rotating_log> current() {
    std::lock_guard lock(process().mutex);
    return process().log;
}

void to_process_log(std::string_view level, std::string_view component, std::string_view message) {
    if (auto log = current()) log->write(level, component, message);
}

}  // namespace

std::string mask_paths(std::string_view text, const std::vector<fs::path>& own_folders) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (!starts_path(text, at)) {
            out += text[at++];
            continue;
        }
        const std::size_t end = path_end(text, at);
        const std::string_view path = text.substr(at, end - at);
        const bool own = std::any_of(own_folders.begin(), own_folders.end(),
                                     [&](const fs::path& folder) { return inside(fs::path(path), folder); });
        out += own ? std::string(path) : std::string("<path>");
        // Always moves forward, since the "/" that starts a path is not one of its terminators.
        at = end;
    }
    return out;
}

rotating_log::rotating_log(log_options options) : m_options(std::move(options)) {}

rotating_log::~rotating_log() {
    if (m_fd >= 0) ::close(m_fd);
}

status rotating_log::open() {
    std::error_code ec;
    fs::create_directories(m_options.directory, ec);
    if (ec) return tandura::error{"log", "cannot create the log folder: " + ec.message()};
    const fs::path file = m_options.directory / log_file_name;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return tandura::error{"log", std::string("cannot open the log: ") + std::strerror(errno)};
    struct stat facts {};
    std::lock_guard lock(m_mutex);
    // The old descriptor goes only once the new one is open, so a failed reopen leaves logging as
    // it was.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    // Counting what earlier runs left in the file keeps the size limit valid across restarts.
    m_size = ::fstat(fd, &facts) == 0 ? static_cast<std::uintmax_t>(facts.st_size) : 0;
    return success();
}

// The caller must hold m_mutex; locking it again here would deadlock.
void rotating_log::rotate() {
    const fs::path& dir = m_options.directory;
    const auto numbered = [&](int n) {
        return n == 0 ? dir / log_file_name : dir / (std::string(log_file_name) + "." + std::to_string(n));
    };
    std::error_code ec;
    fs::remove(numbered(m_options.max_files - 1), ec);
    // Runs from the oldest down so that no file is overwritten before it has moved: with five
    // files 3 to 4, 2 to 3, 1 to 2, then host.log to 1. Gaps only set `ec`.
    for (int n = m_options.max_files - 2; n >= 0; --n) fs::rename(numbered(n), numbered(n + 1), ec);
    ::close(m_fd);
    m_fd = ::open(numbered(0).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_TRUNC | O_CLOEXEC, 0600);
    m_size = 0;
}

void rotating_log::write(std::string_view level, std::string_view component, std::string_view message,
                         std::chrono::system_clock::time_point now) {
    const std::string line = timestamp(now) + " " + std::string(level) + " " + std::string(component) + ": " +
                             mask_paths(one_line(message), m_options.own_folders) + "\n";
    std::lock_guard lock(m_mutex);
    if (m_fd < 0) return;
    // An empty file takes even an oversized line, as rotating would gain nothing.
    if (m_size > 0 && m_size + line.size() > m_options.max_file_bytes) rotate();
    // rotate() leaves -1 when it cannot open the new file.
    if (m_fd < 0) return;
    std::size_t done = 0;
    // write(2) may take only part of the line, so the rest is sent in further rounds.
    while (done < line.size()) {
        const ssize_t wrote = ::write(m_fd, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;  // a full disk must not stop the host; the line is lost
        done += static_cast<std::size_t>(wrote);
    }
    m_size += line.size();
}

std::vector<fs::path> rotating_log::files() const {
    // Keeps a rotation from renaming files halfway through the listing.
    std::lock_guard lock(m_mutex);
    std::vector<fs::path> found;
    for (int n = m_options.max_files - 1; n >= 0; --n) {
        const fs::path file =
            n == 0 ? m_options.directory / log_file_name
                   : m_options.directory / (std::string(log_file_name) + "." + std::to_string(n));
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) found.push_back(file);
    }
    return found;
}

status start_host_log(log_options options) {
    auto log = std::make_shared<rotating_log>(std::move(options));
    // The log is installed only after it has opened; on failure the previous one, if there is one,
    // stays in use.
    if (auto opened = log->open(); !opened) return opened;
    std::lock_guard lock(process().mutex);
    process().log = std::move(log);
    return success();
}

void info(std::string_view component, std::string_view message) {
    to_process_log("INFO", component, message);
}
void warning(std::string_view component, std::string_view message) {
    to_process_log("WARN", component, message);
}
void failure(std::string_view component, std::string_view message) {
    to_process_log("ERROR", component, message);
}

fs::path host_log_directory() {
    auto log = current();
    return log ? log->directory() : fs::path();
}

std::vector<fs::path> host_log_files() {
    auto log = current();
    return log ? log->files() : std::vector<fs::path>();
}

}  // namespace tandura::log
