// `plugin:app|*`: the application's identity queries.
#pragma once

#include "lib/bridge/command_registry.hpp"

namespace tandura::facilities {

void register_app_commands(bridge::command_registry& registry);

}  // namespace tandura::facilities
