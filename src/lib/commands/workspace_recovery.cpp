// The damaged-workspace notice: what the SQL facility kept aside at start-up, as the page sees it.
#include "lib/commands/workspace_recovery.hpp"

#include <cstdio>

#include "lib/facilities/sql/sql_facility.hpp"
#include "lib/log/host_log.hpp"

namespace tandura::commands {

nlohmann::json recovery_payload(const sql::workspace_recovery& recovery) {
    return {{"keptFile", recovery.kept_file},
            {"keptPath", recovery.kept_path.string()},
            {"reason", recovery.reason}};
}

// Call this after the SQL facility has settled its recovery result: the check below runs once, at
// registration, and a result recorded later would reach the page only through the command.
void register_workspace_recovery(bridge::command_registry& registry, facilities::event_hub& hub) {
    registry.add("workspace_recovery", [](const bridge::json&, const bridge::reply& answer) {
        // Queried on each call, not captured, so a reloaded page can ask again; null means nothing
        // was kept aside.
        const auto recovery = facilities::workspace_recovery();
        answer.ok(recovery ? recovery_payload(*recovery) : nullptr);
    });
    if (const auto recovery = facilities::workspace_recovery()) {
        std::fprintf(stderr,
                     "tandura: the workspace database was damaged (%s); it was kept as %s and a new one "
                     "was started\n",
                     recovery->reason.c_str(), recovery->kept_path.c_str());
        // The log gets only the file name, while standard error above gets the full path.
        log::warning("workspace", "the workspace database was damaged (" + recovery->reason +
                                      "); it was kept as " + recovery->kept_file +
                                      " and a new one was started");
        // Uses the same payload builder as the command, so both routes give the page identical
        // fields.
        hub.retain(k_workspace_recovered_event, recovery_payload(*recovery));
    }
}

}  // namespace tandura::commands
