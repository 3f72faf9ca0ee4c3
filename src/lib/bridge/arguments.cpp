// Typed argument access with uniform argument-error texts.
#include "lib/bridge/arguments.hpp"

#include <string>

namespace tandura::bridge {
namespace {

// Fetches a named argument, checks its JSON type and returns it as a C++ value. Each accessor asks
// `member` for a pointer into `args`, then tests for a missing key before a wrong type, and words
// either failure through `argument_error`.
error argument_error(std::string_view key, std::string_view command, std::string_view why) {
    return {"argument", "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                            "`: " + std::string(why)};
}

const json* member(const json& args, std::string_view key) {
    // Arguments that are not an object are treated like a missing key.
    if (!args.is_object()) return nullptr;
    const auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

}  // namespace

result<std::string> string_arg(const json& args, std::string_view key, std::string_view command) {
    const json* value = member(args, key);
    if (value == nullptr) return argument_error(key, command, "command is missing required key");
    // Tested before `get`, which would throw on a wrong type. A key that is present with the value
    // null also ends here, not as missing.
    if (!value->is_string()) return argument_error(key, command, "expected a string");
    return value->get<std::string>();
}

result<std::int64_t> integer_arg(const json& args, std::string_view key, std::string_view command) {
    const json* value = member(args, key);
    if (value == nullptr) return argument_error(key, command, "command is missing required key");
    // Judged by JSON type, not by value: 3 passes, 3.0 does not.
    if (!value->is_number_integer()) return argument_error(key, command, "expected an integer");
    return value->get<std::int64_t>();
}

result<json> array_arg(const json& args, std::string_view key, std::string_view command) {
    const json* value = member(args, key);
    if (value == nullptr) return argument_error(key, command, "command is missing required key");
    if (!value->is_array()) return argument_error(key, command, "expected an array");
    // Returns a copy, independent of `args`. The elements are not checked, and an empty array is
    // accepted.
    return *value;
}

}  // namespace tandura::bridge
