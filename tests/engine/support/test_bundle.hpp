// The synthetic bundle shared by the engine tests: trained once per test run into a temporary directory.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bundle/bundle.hpp"

namespace tandura::test {

// Path of the bundle directory (created on first use, removed at exit).
[[nodiscard]] const std::string& synthetic_bundle_dir();
// What that bundle holds.
[[nodiscard]] const engine::bundle::contents& synthetic_bundle_contents();
// A copy of it changed by `edit`, written to a fresh temporary directory; its path.
[[nodiscard]] std::string synthetic_bundle_with(const std::function<void(engine::bundle::contents&)>& edit);
// `contents` written to a fresh temporary directory; its path.
[[nodiscard]] std::string written_bundle(const engine::bundle::contents& contents);

// One trait of a programme with its own trait table, carrying the model of a synthetic trait, or no model
// (then `definition.not_modelled_reason` says why).
struct relabelled_trait {
    engine::model::trait_definition definition;
    std::optional<engine::model::trait> model_of;
};
// The synthetic bundle as such a programme: its table, models and metadata `traits` entries relabelled.
[[nodiscard]] engine::bundle::contents relabelled_bundle(const std::vector<relabelled_trait>& traits);

// A bundle as its named files: what encode gives, and (as views) what decode takes.
using bundle_files = std::vector<std::pair<std::string, std::string>>;
[[nodiscard]] std::vector<std::pair<std::string, std::string_view>> file_views(const bundle_files& files);
// The bytes of the file called `name`, to change in place; throws std::out_of_range when there is none.
[[nodiscard]] std::string& file_named(bundle_files& files, const std::string& name);

// A fresh temporary directory, removed at exit.
[[nodiscard]] std::string temporary_directory();

// One request line: envelope members first, then `members` in their order.
[[nodiscard]] std::string request_line(
    const std::string& id, const std::string& operation,
    const nlohmann::ordered_json& members = nlohmann::ordered_json::object());

}  // namespace tandura::test
