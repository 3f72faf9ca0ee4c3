// The host's own `greet` command.
#pragma once

#include <string>
#include <string_view>

#include "lib/bridge/command_registry.hpp"

namespace tandura::commands {

// One sentence with `name` inserted unchanged.
std::string greeting(std::string_view name);

void register_greet_command(bridge::command_registry& registry);

}  // namespace tandura::commands
