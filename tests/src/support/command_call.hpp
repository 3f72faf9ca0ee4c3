// Calling a registered command as the page would, and waiting for its one answer.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/bridge/command_registry.hpp"

namespace tandura::testing {

struct command_answer {
    bool ok;
    nlohmann::json value;
};

// The answer of `name` called with `args`. A command that is not registered, or that has not answered
// within a minute, fails the test.
inline command_answer call_command(const bridge::command_registry& registry, const std::string& name,
                                   const nlohmann::json& args) {
    const bridge::command* command = registry.find(name);
    EXPECT_NE(command, nullptr) << name;
    if (command == nullptr) return {false, nullptr};
    auto promise = std::make_shared<std::promise<command_answer>>();
    auto future = promise->get_future();
    (*command)(args, bridge::reply([promise](bool ok, const std::string& text) {
                   promise->set_value({ok, nlohmann::json::parse(text)});
               }));
    EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    return future.get();
}

}  // namespace tandura::testing
