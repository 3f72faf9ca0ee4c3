// The capability set of the window `main`: every facility command the host registers, except the refusals.
#pragma once

#include <string_view>

#include "lib/bridge/command_registry.hpp"

namespace tandura::bridge {

// "plugin:<family>|<command>". Own commands ("greet", "reference_snapshot") are always allowed.
[[nodiscard]] bool is_facility_command(std::string_view name);

// Commands the window never gets, even should a facility register one: running or opening programs
// other than the engine, every window and web view setter, closing the window other than by `destroy`,
// and creating windows or web views.
[[nodiscard]] bool is_refused(std::string_view name);

// A facility command is granted when it is registered and not refused: what has no handler cannot be
// granted, so the set follows the commands the host actually has.
[[nodiscard]] bool is_granted(const command_registry& commands, std::string_view name);

}  // namespace tandura::bridge
