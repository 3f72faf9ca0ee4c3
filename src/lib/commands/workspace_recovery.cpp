// The damaged-workspace notice: what the SQL facility kept aside at start-up, as the page sees it.
#include "lib/commands/workspace_recovery.hpp"

#include <cstdio>
#include <string>

#include "lib/commands/automatic_backup.hpp"
#include "lib/facilities/sql/sql_facility.hpp"
#include "lib/log/host_log.hpp"

namespace tandura::commands {

namespace {

// Puts a finding about the workspace into two forms: a line of text for standard error and the
// log, and a JSON payload for the page. The command builds the payload afresh at each call, while
// the event retained at registration keeps the payload as it stood then. Both go through the same
// builder, so the page can read them alike.
const char* kind_name(sql::recovery_kind kind) {
    switch (kind) {
        case sql::recovery_kind::emptied:
            return "emptied";
        case sql::recovery_kind::log_lost:
            return "log_lost";
        case sql::recovery_kind::repaired:
            return "repaired";
        case sql::recovery_kind::unsound:
            return "unsound";
        case sql::recovery_kind::damaged:
            // Leaves the switch to share the return below, which also covers a value outside the
            // listed kinds. Without a default label, compilers can warn when a new kind has no
            // case.
            break;
    }
    return "damaged";
}

// One line for standard error and the log.
std::string summary(const sql::workspace_recovery& recovery) {
    std::string text;
    switch (recovery.kind) {
        case sql::recovery_kind::damaged:
            text = "the workspace database was damaged (" + recovery.reason + "); it was kept as " +
                   recovery.kept_file + " and a new one was started";
            break;
        case sql::recovery_kind::emptied:
            text = "the workspace database starts empty: " + recovery.reason;
            break;
        case sql::recovery_kind::log_lost:
            text = "recent changes to the workspace may be lost: " + recovery.reason;
            // The log may not have been kept; without this test the line would end in "kept as"
            // with no name.
            if (!recovery.kept_file.empty()) text += "; the log was kept as " + recovery.kept_file;
            break;
        case sql::recovery_kind::repaired:
            text = recovery.reason + "; the workspace as it was is kept as " + recovery.kept_file;
            break;
        case sql::recovery_kind::unsound:
            text = "the full integrity check of the workspace in use found damage: " + recovery.reason;
            break;
    }
    if (recovery.latest_backup)
        text += "; the latest automatic backup is " + recovery.latest_backup->string();
    return text;
}

}  // namespace

nlohmann::json recovery_payload(const sql::workspace_recovery& recovery, nlohmann::json automatic_backup) {
    // Stays null when there is no backup, so the payload has the `latestBackup` key either way.
    nlohmann::json backup = nullptr;
    if (recovery.latest_backup) {
        backup = {{"file", recovery.latest_backup->filename().string()},
                  {"path", recovery.latest_backup->string()}};
    }
    return {{"kind", kind_name(recovery.kind)},
            {"keptFile", recovery.kept_file},
            {"keptPath", recovery.kept_path.string()},
            {"reason", recovery.reason},
            {"latestBackup", backup},
            {"automaticBackup", std::move(automatic_backup)}};
}

nlohmann::json current_recovery(const std::filesystem::path& backups) {
    const auto recovery = facilities::workspace_recovery();
    // The backups folder is read only when there is a finding.
    return recovery ? recovery_payload(*recovery, latest_automatic_backup(backups)) : nullptr;
}

void register_workspace_recovery(bridge::command_registry& registry, facilities::event_hub& hub,
                                 const std::function<std::filesystem::path()>& backups) {
    // `backups` is copied into the command, since the caller's function object may be gone when
    // the page asks.
    registry.add("workspace_recovery", [backups](const bridge::json&, const bridge::reply& answer) {
        answer.ok(current_recovery(backups()));
    });
    // Runs once, during registration, so `backups` must already be able to answer by then. A
    // finding made later is not announced from here, but the command does report it.
    if (const auto recovery = facilities::workspace_recovery()) {
        std::fprintf(stderr, "tandura: %s\n", summary(*recovery).c_str());
        log::warning("workspace", summary(*recovery));
        hub.retain(k_workspace_recovered_event, current_recovery(backups()));
    }
}

}  // namespace tandura::commands
