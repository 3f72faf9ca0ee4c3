// Automatic backups as the page sees them: the latest one offered with a recovery notice, and restored by id.
#include "lib/commands/automatic_backup.hpp"

#include <chrono>
#include <utility>

#include "lib/commands/workspace_recovery.hpp"
#include "lib/facilities/sql/automatic_backups.hpp"
#include "lib/facilities/sql/sql_facility.hpp"
#include "lib/facilities/ui_thread.hpp"
#include "lib/log/host_log.hpp"

namespace tandura::commands {
namespace {

namespace fs = std::filesystem;
using bridge::json;

// Links the automatic backup copies on disk to the page: the newest copy is described as JSON for
// a recovery notice, a check that may keep a new copy is started, and the copy whose id the page
// sends is restored. The check and the restore finish in callbacks that log the outcome, and the
// restore also answers the call. The event hub is held by reference, so it must outlive that work.
void fail(const bridge::reply& answer, const error& why) {
    answer.fail_value({{"code", why.code}, {"message", why.message}});
}

}  // namespace

fs::path automatic_backup_folder(const fs::path& config_dir, std::string_view programme) {
    return config_dir / "backups" / std::string(programme);
}

json latest_automatic_backup(const fs::path& folder) {
    const auto backups = sql::list_automatic_backups(folder);
    if (backups.empty()) return nullptr;
    // The first entry is taken as the newest, so this depends on the order in which the list is
    // returned.
    const auto& latest = backups.front();
    const auto candidates = sql::count_backup_candidates(latest.file);
    // A copy whose candidates cannot be counted is still offered, with null for the number, so it
    // stays distinct from a copy that holds 0.
    return {{"id", latest.id},
            {"takenAt", sql::backup_time(latest.id)},
            {"candidates", candidates ? json(candidates.value()) : json(nullptr)}};
}

void keep_automatic_backup(fs::path folder, std::string programme, facilities::event_hub& hub,
                           std::function<json()> recovery) {
    facilities::keep_workspace_sound(
        {std::move(folder), std::move(programme), std::chrono::system_clock::now()},
        [&hub, recovery = std::move(recovery)](const sql::workspace_recovery& found) {
            log::warning("workspace", "the full integrity check found damage: " + found.reason);
            // recovery() runs inside the posted task, so the payload describes the state when the
            // task runs, not when the damage was found.
            facilities::post([&hub, recovery] { hub.retain(k_workspace_recovered_event, recovery()); });
        },
        [](const result<std::optional<fs::path>>& done) {
            // An empty optional is a success without a new copy, and it is passed over without a
            // log line.
            if (!done)
                return log::failure("workspace", "no automatic backup was kept: " + done.failure().message);
            if (done.value()) log::info("workspace", "kept the day's automatic backup");
        });
}

void register_automatic_backup_commands(bridge::command_registry& registry, std::function<fs::path()> folder,
                                        std::function<std::string()> active_programme) {
    registry.add("workspace_restore_backup", [folder = std::move(folder),
                                              active_programme = std::move(active_programme)](
                                                 const json& args, const bridge::reply& answer) {
        const auto id = args.is_object() ? args.find("id") : args.end();
        if (!args.is_object() || id == args.end() || !id->is_string())
            return fail(answer, {"argument", "`id` must name an automatic backup"});
        // folder() is called for each request, so the lookup follows the programme active at that
        // moment, not the one at registration.
        const auto backup = sql::find_automatic_backup(folder(), id->get<std::string>());
        if (!backup)
            return fail(answer, {"unknown", "there is no such automatic backup; it may have been removed"});
        // The callback owns copies of the reply and the id, because the restore may finish after
        // this handler has returned.
        facilities::restore_workspace(
            backup->file, {active_programme(), false, std::chrono::system_clock::now()},
            [answer, id = backup->id](result<facilities::restore_outcome> done) {
                if (!done) {
                    log::warning("workspace", "restore of an automatic backup refused (" +
                                                  done.failure().code + "): " + done.failure().message);
                    return fail(answer, done.failure());
                }
                const auto& kept = done.value().kept;
                log::info("workspace", "restored the automatic backup " + id +
                                           "; the previous workspace was kept as " +
                                           kept.filename().string());
                answer.ok({{"id", id},
                           {"keptFile", kept.filename().string()},
                           {"keptPath", kept.string()},
                           {"programme", done.value().programme}});
            });
    });
}

}  // namespace tandura::commands
