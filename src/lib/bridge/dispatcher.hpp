// Checks and runs one call from the page: capability set, known command, arguments, run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "lib/bridge/command_registry.hpp"
#include "lib/bridge/reply.hpp"

namespace tandura::bridge {

using json = nlohmann::json;

// Large enough for a rank request over a 1,000-line pool (~12 MB), small enough that a runaway
// page cannot make the host buffer without bound.
inline constexpr std::size_t k_max_message_bytes = 64u * 1024u * 1024u;

struct call {
    std::string cmd;
    json args;  // always an object
};

// A call message is {"cmd": string, "args"?: object}. Errors are plain strings the page receives.
result<call> parse_call(std::string_view text);

class dispatcher {
public:
    explicit dispatcher(const command_registry& commands) : m_commands(commands) {}

    // Answers through `answer` exactly once, possibly later from another thread.
    void dispatch(const call& request, const reply& answer) const;
    // Parses the message first; a message that cannot be parsed is answered with its error.
    void dispatch_text(std::string_view text, const reply& answer) const;

private:
    const command_registry& m_commands;
};

}  // namespace tandura::bridge
