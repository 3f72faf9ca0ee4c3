// The programme's kind of progeny as metadata.json's `progeny` member: {"type": "ril", "generation": "4"} or
// {"type": "dh"}. Absent, the bundle's lines are recombinant inbred lines selected at F∞.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "common/result.hpp"
#include "model/model_inputs.hpp"

namespace tandura::engine::bundle {

inline constexpr const char* progeny_member = "progeny";

// The words the import takes and the metadata holds: "ril" or "dh", and "2", "4", "6" or "inf".
[[nodiscard]] std::optional<model::progeny_kernel> progeny_type_named(std::string_view name);
[[nodiscard]] std::optional<std::uint8_t> generation_named(std::string_view name);
[[nodiscard]] std::string_view progeny_type_name(model::progeny_kernel kernel);
[[nodiscard]] std::string_view generation_name(std::uint8_t generation);

// Sets the map's generation from the metadata's `progeny`, which must name the kind map.bin records. Every
// failure has code BUNDLE_INVALID.
[[nodiscard]] status read_progeny(const nlohmann::ordered_json& metadata, model::marker_map& map);

// The member the writer stores: none for recombinant inbred lines at F∞, so that such a bundle's metadata
// reads as it did before progeny types.
[[nodiscard]] std::optional<nlohmann::ordered_json> progeny_json(const model::marker_map& map);

}  // namespace tandura::engine::bundle
