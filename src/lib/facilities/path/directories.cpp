// XDG base directories and the application's own directories below them.
#include "lib/facilities/path/directories.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "common/app_layout.hpp"
#include "lib/facilities/app/app_identity.hpp"

namespace tandura::facilities {
namespace {

namespace fs = std::filesystem;

// Works out the host's directories from the environment, the password database and the installed
// layout. make_host_paths fills in the application's own paths, and resolve_directory later
// answers a directory kind from those paths, from the environment or from the user folder lookup.
// Variables are read through the given `env_lookup`, so both must be given the same one for their
// answers to agree. Nothing here creates a directory.
fs::path app_dir(const fs::path& base) {
    return base / std::string(k_identity.identifier);
}

fs::path temp_directory(const env_lookup& env) {
    // An unset, empty or relative TMPDIR falls through to /tmp.
    if (auto tmp = env("TMPDIR"); tmp && fs::path(*tmp).is_absolute()) return {*tmp};
    return {"/tmp"};
}

}  // namespace

env_lookup process_environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        // Copied at once, because a later change to the environment may invalidate the pointer
        // from getenv.
        return std::string(value);
    };
}

fs::path home_directory(const env_lookup& env) {
    if (auto home = env("HOME"); home && !home->empty()) return {*home};
    // Without a usable HOME, the password entry of the real user ID decides, and "/" is the last
    // resort, so the result is never empty.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return {entry->pw_dir};
    }
    return {"/"};
}

fs::path xdg_directory(const env_lookup& env, const char* variable, const char* fallback_under_home) {
    // With HOME=/home/u, XDG_CONFIG_HOME=/cfg gives /cfg, while "cfg" or an unset variable gives
    // /home/u/.config.
    if (auto value = env(variable); value && fs::path(*value).is_absolute()) return {*value};
    return home_directory(env) / fallback_under_home;
}

host_paths make_host_paths(const env_lookup& env, fs::path executable_dir) {
    host_paths paths;
    // Must run before `executable_dir` is moved into `paths` below.
    const layout::app_layout found = layout::from_host_dir(executable_dir);
    paths.resource_dir = found.resource_dir;
    paths.helper_dir = found.helper_dir;
    if (auto resources = env("TANDURA_RESOURCE_DIR"); resources && !resources->empty()) {
        // Replaces only the resource folder; `helper_dir` stays with the layout. A relative value
        // is fixed against the current directory now, so a later change of directory does not move
        // it.
        paths.resource_dir = fs::absolute(fs::path(*resources)).lexically_normal();
    }
    paths.executable_dir = std::move(executable_dir);
    paths.config_dir = app_dir(xdg_directory(env, "XDG_CONFIG_HOME", ".config"));
    paths.data_dir = app_dir(xdg_directory(env, "XDG_DATA_HOME", ".local/share"));
    // Unlike the config and data folders, this one is named "tandura" rather than after the
    // application identifier.
    paths.log_dir = xdg_directory(env, "XDG_STATE_HOME", ".local/state") / "tandura" / "logs";
    return paths;
}

result<fs::path> resolve_directory(std::string_view kind, const host_paths& paths, const env_lookup& env,
                                   const user_folder_lookup& folders) {
    // Lambdas, so that the environment is read only for the kind that asks for it.
    const auto config = [&] { return xdg_directory(env, "XDG_CONFIG_HOME", ".config"); };
    const auto data = [&] { return xdg_directory(env, "XDG_DATA_HOME", ".local/share"); };
    const auto cache = [&] { return xdg_directory(env, "XDG_CACHE_HOME", ".cache"); };

    // Kinds are matched exactly, including case. Those held in `paths` keep the values they were
    // given there, while the others are looked up anew on each call.
    if (kind == "AppConfig") return paths.config_dir;
    if (kind == "AppData" || kind == "AppLocalData") return paths.data_dir;
    if (kind == "AppCache") return app_dir(cache());
    if (kind == "AppLog") return paths.log_dir;
    if (kind == "Resource") return paths.resource_dir;
    if (kind == "Executable") return paths.executable_dir;
    if (kind == "Home") return home_directory(env);
    if (kind == "Temp") return temp_directory(env);
    if (kind == "Config") return config();
    if (kind == "Data" || kind == "LocalData") return data();
    if (kind == "Cache") return cache();
    if (kind == "Font") return data() / "fonts";
    if (kind == "Runtime") {
        if (auto runtime = env("XDG_RUNTIME_DIR"); runtime && fs::path(*runtime).is_absolute()) {
            return fs::path(*runtime);
        }
        // An error rather than a substitute, as no folder under the home directory is assumed to
        // serve for this kind.
        return error{"path", "the runtime directory is not set (XDG_RUNTIME_DIR)"};
    }
    struct special {
        std::string_view kind;
        user_folder which;
    };
    static constexpr special k_special[] = {
        {"Desktop", user_folder::desktop},     {"Document", user_folder::documents},
        {"Download", user_folder::download},   {"Picture", user_folder::pictures},
        {"Audio", user_folder::music},         {"Video", user_folder::videos},
        {"Public", user_folder::public_share}, {"Template", user_folder::templates},
    };
    for (const auto& s : k_special) {
        if (s.kind != kind) continue;
        if (auto dir = folders(s.which)) return *dir;
        // A known kind without a folder fails with the code "path"; a name matching nothing
        // reaches the end and fails with "argument", so callers can tell the two apart.
        return error{"path", "the " + std::string(kind) + " directory is not configured for this user"};
    }
    return error{"argument", "unknown directory kind `" + std::string(kind) + "`"};
}

}  // namespace tandura::facilities
