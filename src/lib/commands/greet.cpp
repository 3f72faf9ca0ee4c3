// `greet`: answers synchronously on the main thread, never fails once `name` is a string.
#include "lib/commands/greet.hpp"

#include "lib/bridge/arguments.hpp"

namespace tandura::commands {

std::string greeting(std::string_view name) {
    return "Hello, " + std::string(name) + "! Welcome to Tandura.";
}

void register_greet_command(bridge::command_registry& registry) {
    registry.add("greet", [](const bridge::json& args, const bridge::reply& answer) {
        auto name = bridge::string_arg(args, "name", "greet");
        if (!name) {
            answer.fail(name.failure().message);
            return;
        }
        answer.ok(greeting(name.value()));
    });
}

}  // namespace tandura::commands
