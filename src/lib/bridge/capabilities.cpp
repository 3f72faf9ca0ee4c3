// Grants follow the registry; the refusals are the one list kept by hand.
#include "lib/bridge/capabilities.hpp"

#include <algorithm>
#include <array>

namespace tandura::bridge {
namespace {

constexpr std::array<std::string_view, 6> k_refused = {
    "plugin:shell|execute",          "plugin:shell|open",
    "plugin:window|close",           "plugin:window|create",
    "plugin:webview|create_webview", "plugin:webview|create_webview_window",
};
// Setters of these families change the window behind the interface's back.
constexpr std::array<std::string_view, 2> k_refused_setters = {"plugin:window|set_", "plugin:webview|set_"};

}  // namespace

bool is_facility_command(std::string_view name) {
    return name.starts_with("plugin:");
}

bool is_refused(std::string_view name) {
    return std::find(k_refused.begin(), k_refused.end(), name) != k_refused.end() ||
           std::any_of(k_refused_setters.begin(), k_refused_setters.end(),
                       [name](std::string_view prefix) { return name.starts_with(prefix); });
}

bool is_granted(const command_registry& commands, std::string_view name) {
    return is_facility_command(name) && !is_refused(name) && commands.find(name) != nullptr;
}

}  // namespace tandura::bridge
