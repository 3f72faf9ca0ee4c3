// Named commands the page may call: own commands and facility commands ("plugin:family|name").
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "lib/bridge/reply.hpp"

namespace tandura::bridge {

using json = nlohmann::json;

// A command checks its own arguments (failing with an argument error through `answer`) and
// answers exactly once, synchronously or later from a worker thread.
using command = std::function<void(const json& args, reply answer)>;

class command_registry {
public:
    void add(std::string name, command handler);
    [[nodiscard]] const command* find(std::string_view name) const;

private:
    std::unordered_map<std::string, command> m_commands;
};

}  // namespace tandura::bridge
