// The text of one call from the page, on either transport, turned into a command name and its arguments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace tandura::bridge {

using json = nlohmann::json;

// Large enough for a rank request over a 1,000-line pool (~12 MB), small enough that a runaway
// page cannot make the host buffer without bound.
inline constexpr std::size_t k_max_message_bytes = std::size_t{64} * 1024 * 1024;

// No call the interface makes nests deeper than a few levels; copying, writing or freeing a deeper
// value recurses once per level, so deeper input is refused before it is parsed.
inline constexpr std::size_t k_max_json_depth = 64;

struct call {
    std::string cmd;
    json args;  // always an object
};

// A call is one line of JSON, {"cmd": string, "args"?: object}. It may name one string argument that
// travels raw instead: {"cmd", "args", "body": "<argument>"}, a line feed, then the argument's text
// unescaped (an engine request line crosses the bridge as itself, not as a JSON string inside JSON).
// Errors are plain strings the page receives.
result<call> parse_call(std::string_view text);

}  // namespace tandura::bridge
