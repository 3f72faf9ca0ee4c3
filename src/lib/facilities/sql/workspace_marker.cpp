// The marker file is two words, "open|closed <session>"; the session is a row of workspace_info.
#include "lib/facilities/sql/workspace_marker.hpp"

#include <fstream>
#include <random>
#include <system_error>

#include "lib/atomic_file.hpp"

namespace tandura::sql {
namespace {

namespace fs = std::filesystem;

// recorded_session and stamp_session share this key, so a start reads the token the previous start
// stored before replacing it.
constexpr const char* k_session_key = "session";

fs::path marker_file(const fs::path& file) {
    return {file.native() + ".marker"};
}

// Sixteen hex digits with no whitespace, so read_marker gets the token back as a single word.
std::string new_session() {
    std::random_device source;
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 16; ++i) token += digits[source() % 16];
    return token;
}

}  // namespace

std::optional<workspace_marker> read_marker(const fs::path& file) {
    std::ifstream in(marker_file(file));
    std::string state;
    std::string session;
    // A missing, cut-short or unknown marker reads as none, and open_workspace then reports no
    // loss from it.
    if (!(in >> state >> session) || (state != "open" && state != "closed")) return std::nullopt;
    return workspace_marker{state == "open", session};
}

status write_marker(const fs::path& file, const workspace_marker& marker) {
    return replace_file_with(marker_file(file),
                             std::string(marker.open ? "open " : "closed ") + marker.session + "\n");
}

// Without a marker the next start cannot tell an emptied file from a new one.
void forget_marker(const fs::path& file) {
    std::error_code ec;
    fs::remove(marker_file(file), ec);
}

// Must run before stamp_session overwrites the row. With no row it answers an empty string, which
// never equals a session from read_marker.
result<std::string> recorded_session(connection& db) {
    auto read = db.prepare("SELECT value FROM workspace_info WHERE key = ?1");
    if (!read) return read.failure();
    if (auto bound = read.value().bind_text(1, k_session_key); !bound) return bound.failure();
    auto row = read.value().step();
    if (!row) return row.failure();
    return row.value() ? std::string(read.value().column_text(0)) : std::string();
}

// In WAL mode the new row may exist only in the log. If the log is lost, the row falls back from B
// to A while the marker still says "open B", and that mismatch is reported as log_lost.
result<std::string> stamp_session(connection& db) {
    std::string session = new_session();
    auto stamp = db.prepare("INSERT OR REPLACE INTO workspace_info (key, value) VALUES (?1, ?2)");
    if (!stamp) return stamp.failure();
    if (auto bound = stamp.value().bind_text(1, k_session_key); !bound) return bound.failure();
    if (auto bound = stamp.value().bind_text(2, session); !bound) return bound.failure();
    if (auto done = stamp.value().run(); !done) return done.failure();
    return session;
}

workspace_session::workspace_session(fs::path file, std::string session)
    : m_file(std::move(file)), m_session(std::move(session)) {}

workspace_session::~workspace_session() {
    const auto marker = read_marker(m_file);
    // A later start has put its own session in the marker; closing this one must not mark that one
    // closed.
    if (marker && marker->session != m_session) return;
    // Left "open", the marker only has the next start read the log more closely.
    (void)write_marker(m_file, {false, m_session});
}

}  // namespace tandura::sql
