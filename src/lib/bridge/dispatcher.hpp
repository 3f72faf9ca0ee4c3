// Checks and runs one call from the page: capability set, known command, arguments, run.
#pragma once

#include <string_view>

#include "lib/bridge/call_message.hpp"
#include "lib/bridge/command_registry.hpp"
#include "lib/bridge/reply.hpp"

namespace tandura::bridge {

class dispatcher {
public:
    explicit dispatcher(const command_registry& commands) : m_commands(commands) {}

    // Answers through `received` exactly once, possibly later from another thread.
    void dispatch(const call& request, const reply& received) const;
    // Parses the message first; a message that cannot be parsed is answered with its error.
    void dispatch_text(std::string_view text, const reply& answer) const;

private:
    const command_registry& m_commands;
};

}  // namespace tandura::bridge
