// Where the host's per-user and installed directories are, from the environment.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "lib/facilities/facility_context.hpp"
#include "lib/facilities/path/user_folders.hpp"

namespace tandura::facilities {

// Reads one environment variable; injectable so tests need not touch the process environment.
using env_lookup = std::function<std::optional<std::string>(const char* name)>;
env_lookup process_environment();

std::filesystem::path home_directory(const env_lookup& env);
// $VAR when it is an absolute path (relative values are ignored, as XDG asks), else ~/fallback.
std::filesystem::path xdg_directory(const env_lookup& env, const char* variable,
                                    const char* fallback_under_home);

// executable_dir is given; the installed layout or the build tree around it places the resources and the
// helpers; the rest follows from the environment and the application identifier.
host_paths make_host_paths(const env_lookup& env, std::filesystem::path executable_dir);

// Kinds: AppConfig, AppData, AppLocalData, AppCache, AppLog, Resource, Executable, Home, Temp, Config,
// Data, LocalData, Cache, Runtime, Font, Desktop, Document, Download, Picture, Audio, Video, Public,
// Template.
result<std::filesystem::path> resolve_directory(std::string_view kind, const host_paths& paths,
                                                const env_lookup& env, const user_folder_lookup& folders);

}  // namespace tandura::facilities
