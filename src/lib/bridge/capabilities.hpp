// The capability set of the window `main`: the only facility commands the page may call.
#pragma once

#include <span>
#include <string_view>

namespace tandura::bridge {

// Every entry is "plugin:<family>|<command>". Own commands are not listed: they are always allowed.
std::span<const std::string_view> capability_set();

[[nodiscard]] bool is_facility_command(std::string_view name);
[[nodiscard]] bool is_allowed(std::string_view name);

}  // namespace tandura::bridge
