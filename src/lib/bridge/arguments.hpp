// Typed access to a call's argument object; a missing or mistyped member is an argument error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace tandura::bridge {

using json = nlohmann::json;

// Error text: "invalid args `{key}` for command `{command}`: {why}".
result<std::string> string_arg(const json& args, std::string_view key, std::string_view command);
result<std::int64_t> integer_arg(const json& args, std::string_view key, std::string_view command);
result<json> array_arg(const json& args, std::string_view key, std::string_view command);

}  // namespace tandura::bridge
