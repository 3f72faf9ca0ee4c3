// `plugin:path|*`: directory resolution and lexical path operations.
#pragma once

#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/facility_context.hpp"
#include "lib/facilities/path/directories.hpp"

namespace tandura::facilities {

// Arguments: resolve_directory {directory: kind name (see directories.hpp), path?}; join and resolve
// {paths: string[]}; normalize, dirname, extname, is_absolute {path}; basename {path, ext?}.
void register_path_commands(bridge::command_registry& registry, const facility_context& context,
                            const user_folder_lookup& folders, const env_lookup& env = process_environment());

}  // namespace tandura::facilities
