// The log folder is the one folder the page may have opened; which folder is never the page's to say.
#include "lib/commands/log_commands.hpp"

#include <cctype>
#include <cstdio>
#include <string>

#include "lib/log/host_log.hpp"
#include "lib/log/log_archive.hpp"

namespace tandura::commands {
namespace {

using bridge::json;

void fail(const bridge::reply& answer, const std::string& code, const std::string& message) {
    answer.fail_value({{"code", code}, {"message", message}});
}

}  // namespace

std::string file_uri(const std::filesystem::path& path) {
    std::string uri = "file://";
    for (const unsigned char c : path.string()) {
        if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            // Room for "%", two hex digits and the null that snprintf writes.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

void register_log_commands(bridge::command_registry& registry, facilities::chosen_files& files,
                           facilities::uri_launcher launch) {
    registry.add("logs_open_folder", [launch = std::move(launch)](const json&, const bridge::reply& answer) {
        const auto folder = log::host_log_directory();
        if (folder.empty()) return fail(answer, "unavailable", "the log could not be opened at start-up");
        if (auto opened = launch(file_uri(folder)); !opened)
            return fail(answer, "opener", opened.failure().message);
        answer.ok(nullptr);
    });
    registry.add("logs_export", [&files](const json& args, const bridge::reply& answer) {
        const auto token = args.find("token");
        if (token == args.end() || !token->is_string())
            return fail(answer, "argument", "`token` must be a string");
        // The lookup demands a write grant, so a token granted for reading gets the same answer as
        // an unknown or expired one.
        const auto target = files.find(token->get<std::string>(), facilities::file_use::write);
        if (!target) return fail(answer, "token", "the chosen file is no longer known; choose it again");
        if (auto written = log::write_log_archive(log::host_log_files(), *target); !written) {
            return fail(answer, "io", written.failure().message);
        }
        // Reached only once the archive is written; spending earlier would force the user to
        // choose the file again after a failed write.
        files.spend(token->get<std::string>());
        answer.ok({{"path", target->string()}});
    });
}

}  // namespace tandura::commands
