// `plugin:window|*`: destroy, the maximise toggle and the window queries.
#pragma once

#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/window/window_control.hpp"

namespace tandura::facilities {

// Every command takes an optional `label`, which must be "main" (the only window).
void register_window_commands(bridge::command_registry& registry, window_control& window);

}  // namespace tandura::facilities
