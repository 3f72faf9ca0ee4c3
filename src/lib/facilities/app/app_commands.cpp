// Identity answers; listener registration (a mobile-only concern) is left unsupported.
#include "lib/facilities/app/app_commands.hpp"

#include <string>

#include "lib/facilities/app/app_identity.hpp"

namespace tandura::facilities {
namespace {

void add_constant(bridge::command_registry& registry, const std::string& name, nlohmann::json value) {
    registry.add(
        "plugin:app|" + name,
        [value = std::move(value)](const nlohmann::json&, const bridge::reply& answer) { answer.ok(value); });
}

}  // namespace

void register_app_commands(bridge::command_registry& registry) {
    add_constant(registry, "version", std::string(k_identity.version));
    add_constant(registry, "name", std::string(k_identity.name));
    add_constant(registry, "identifier", std::string(k_identity.identifier));
    // The shell is part of this executable, so it shares the application's version.
    add_constant(registry, "shell_version", std::string(k_identity.version));
    // Not installed from a package format this host can detect.
    add_constant(registry, "bundle_type", nullptr);
    // This host never opens a second window.
    add_constant(registry, "supports_multiple_windows", false);
}

}  // namespace tandura::facilities
