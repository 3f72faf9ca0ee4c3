// Name-to-handler table of the commands the bridge can dispatch.
#include "lib/bridge/command_registry.hpp"

namespace tandura::bridge {

void command_registry::add(std::string name, command handler) {
    m_commands.insert_or_assign(std::move(name), std::move(handler));
}

const command* command_registry::find(std::string_view name) const {
    const auto it = m_commands.find(std::string(name));
    return it == m_commands.end() ? nullptr : &it->second;
}

}  // namespace tandura::bridge
