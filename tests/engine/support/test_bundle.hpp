// The synthetic bundle shared by the engine tests: trained once per test run into a temporary directory.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tandura::test {

// Path of the bundle directory (created on first use, removed at exit).
[[nodiscard]] const std::string& synthetic_bundle_dir();
// A fresh temporary directory, removed at exit.
[[nodiscard]] std::string temporary_directory();

// One request line: envelope members first, then `members` in their order.
[[nodiscard]] std::string request_line(
    const std::string& id, const std::string& operation,
    const nlohmann::ordered_json& members = nlohmann::ordered_json::object());

}  // namespace tandura::test
