// What the host last knew of a workspace file, kept in a small file beside it: that it existed, and whether a
// host had it open and under which session, a token also stamped into the workspace itself. A file that
// vanished or was emptied, or a session whose stamp is missing after a crash, shows changes lost outside.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "common/sqlite.hpp"

namespace tandura::sql {

struct workspace_marker {
    bool open = false;
    std::string session;
};

// `<file>.marker`; nothing when absent or unreadable.
std::optional<workspace_marker> read_marker(const std::filesystem::path& file);
status write_marker(const std::filesystem::path& file, const workspace_marker& marker);
// After a restore put another file in place, the marker describes nothing that is there.
void forget_marker(const std::filesystem::path& file);

// The session the workspace records (empty when none).
result<std::string> recorded_session(connection& db);
// Records a new session in the workspace, committed, and answers it.
result<std::string> stamp_session(connection& db);

// Marks the workspace open under `session` while it lives, and closed when it ends, unless another session
// has taken the file since.
class workspace_session {
public:
    workspace_session(std::filesystem::path file, std::string session);
    ~workspace_session();
    workspace_session(const workspace_session&) = delete;
    workspace_session& operator=(const workspace_session&) = delete;
    workspace_session(workspace_session&&) = delete;
    workspace_session& operator=(workspace_session&&) = delete;

private:
    std::filesystem::path m_file;
    std::string m_session;
};

}  // namespace tandura::sql
