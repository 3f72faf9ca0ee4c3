// The trait table as metadata.json's `trait_table` member: read when a bundle is loaded (the sample
// programme's four traits where a bundle has none), written by the bundle writer, served in `metadata`.
#pragma once

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "model/trait_table.hpp"

namespace tandura::engine::bundle {

inline constexpr const char* trait_table_member = "trait_table";

// The table a metadata document gives, or the reference table where it has no `trait_table`. Every failure
// has code BUNDLE_INVALID.
[[nodiscard]] result<model::trait_table> read_trait_table(const nlohmann::ordered_json& metadata);

// The table's one written form: what the bundle writer stores and what `metadata` serves, members in a
// fixed order.
[[nodiscard]] nlohmann::ordered_json trait_table_json(const model::trait_table& traits);

}  // namespace tandura::engine::bundle
