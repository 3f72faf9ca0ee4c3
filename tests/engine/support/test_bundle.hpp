// The synthetic bundle shared by the engine tests: trained once per test run into a temporary directory.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "bundle/bundle.hpp"

namespace tandura::test {

// Path of the bundle directory (created on first use, removed at exit).
[[nodiscard]] const std::string& synthetic_bundle_dir();
// What that bundle holds.
[[nodiscard]] const engine::bundle::contents& synthetic_bundle_contents();
// A copy of it changed by `edit`, written to a fresh temporary directory; its path.
[[nodiscard]] std::string synthetic_bundle_with(const std::function<void(engine::bundle::contents&)>& edit);
// A fresh temporary directory, removed at exit.
[[nodiscard]] std::string temporary_directory();

// One request line: envelope members first, then `members` in their order.
[[nodiscard]] std::string request_line(
    const std::string& id, const std::string& operation,
    const nlohmann::ordered_json& members = nlohmann::ordered_json::object());

}  // namespace tandura::test
