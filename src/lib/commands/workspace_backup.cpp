// The page names a chosen file by its token; the host copies the workspace there, or from there.
#include "lib/commands/workspace_backup.hpp"

#include <chrono>
#include <string>

#include "lib/facilities/sql/sql_facility.hpp"
#include "lib/log/host_log.hpp"

namespace tandura::commands {
namespace {

using bridge::json;
using facilities::file_use;

void fail(const bridge::reply& answer, const error& why) {
    answer.fail_value({{"code", why.code}, {"message", why.message}});
}

// Shared by both commands. A missing token and one of another JSON type give the same "argument"
// error, before any grant is looked up.
result<std::string> token_of(const json& args) {
    const auto token = args.find("token");
    if (token == args.end() || !token->is_string()) return error{"argument", "`token` must be a string"};
    return token->get<std::string>();
}

const error k_unknown_token{"token", "the chosen file is no longer known; choose it again"};

}  // namespace

// Handlers and their completion callbacks hold `files` by reference, so it must outlive the
// registry's handlers and any backup or restore still pending. `active_programme` is copied into
// the first handler and moved into the second; swapping that order would leave the first with a
// moved-from function.
void register_workspace_backup(bridge::command_registry& registry, facilities::chosen_files& files,
                               std::function<std::string()> active_programme) {
    registry.add("workspace_backup",
                 [&files, active_programme](const json& args, const bridge::reply& answer) {
                     auto token = token_of(args);
                     if (!token) return fail(answer, token.failure());
                     const auto target = files.find(token.value(), file_use::write);
                     if (!target) return fail(answer, k_unknown_token);
                     // The outcome comes through a callback, so `answer`, the token and the path
                     // are captured by value instead of referring to this handler's locals. The
                     // programme is read now, when the page asks, not when the copy ends.
                     facilities::backup_workspace(
                         *target, active_programme(),
                         [&files, answer, token = token.value(), target = *target](const status& done) {
                             // Every backup failure reaches the page as "io", and the token is
                             // left unspent so the same target can be tried again.
                             if (!done) {
                                 log::failure("workspace", "backup failed: " + done.failure().message);
                                 return fail(answer, {"io", done.failure().message});
                             }
                             files.spend(token);
                             log::info("workspace", "backed up to a file the user chose");
                             answer.ok({{"path", target.string()}});
                         });
                 });

    registry.add("workspace_restore", [&files, active_programme = std::move(active_programme)](
                                          const json& args, const bridge::reply& answer) {
        auto token = token_of(args);
        if (!token) return fail(answer, token.failure());
        bool accept = false;
        // Absent and null both leave `accept` false. Any other value that is not a boolean, such
        // as 1 or "true", is refused, so consent is never inferred by conversion.
        if (const auto flag = args.find("acceptOtherProgramme"); flag != args.end() && !flag->is_null()) {
            if (!flag->is_boolean())
                return fail(answer, {"argument", "`acceptOtherProgramme` must be true or false"});
            accept = flag->get<bool>();
        }
        const auto source = files.find(token.value(), file_use::read);
        if (!source) return fail(answer, k_unknown_token);
        facilities::restore_workspace(
            *source, {active_programme(), accept, std::chrono::system_clock::now()},
            [&files, answer, token = token.value(),
             source = *source](result<facilities::restore_outcome> done) {
                if (!done) {
                    log::warning("workspace",
                                 "restore refused (" + done.failure().code + "): " + done.failure().message);
                    // Unlike backup, this passes the facility's own code on, which lets the page
                    // recognise "other_programme" and call again with the same, still unspent
                    // token.
                    return fail(answer, done.failure());
                }
                files.spend(token);
                // A reference into `done`, valid only until this callback returns; the answer
                // below is built from it in time.
                const auto& kept = done.value().kept;
                log::info("workspace",
                          "restored from a backup; the previous workspace was kept as " + kept.string());
                answer.ok({{"path", source.string()},
                           {"keptFile", kept.filename().string()},
                           {"keptPath", kept.string()},
                           {"programme", done.value().programme}});
            });
    });
}

}  // namespace tandura::commands
