// What every facility is given when it registers its commands.
#pragma once

#include <filesystem>

#include "lib/bridge/command_registry.hpp"
#include "lib/bridge/event_sink.hpp"

namespace tandura::facilities {

struct host_paths {
    std::filesystem::path executable_dir;  // directory of /proc/self/exe
    std::filesystem::path resource_dir;    // TANDURA_RESOURCE_DIR, else found from executable_dir
    std::filesystem::path helper_dir;      // the engine and the import tool, found from executable_dir
    std::filesystem::path config_dir;      // $XDG_CONFIG_HOME/com.tandura.desktop
    std::filesystem::path data_dir;        // $XDG_DATA_HOME/com.tandura.desktop (web view storage)
    std::filesystem::path log_dir;         // $XDG_STATE_HOME/tandura/logs
};

struct facility_context {
    const host_paths& paths;
    bridge::event_sink& events;
};

}  // namespace tandura::facilities
