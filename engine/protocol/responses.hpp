// Response lines of the engine protocol: the envelope and the results, each one JSON object on one line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "messages.hpp"

namespace tandura::engine::protocol {

// Members keep the order written here (ordered_json): traits are listed in the order of the bundle's trait
// table wherever they appear.
[[nodiscard]] nlohmann::ordered_json to_json(const predict_result& result, const model::trait_table& traits);
[[nodiscard]] nlohmann::ordered_json to_json(const rank_result& result, const model::trait_table& traits);
// Line ids are looked up in `model`.
[[nodiscard]] nlohmann::ordered_json to_json(const plan_result& result, const model::prediction_model& model);
[[nodiscard]] nlohmann::ordered_json historical_pair_json(bool is_historical_pair);
[[nodiscard]] nlohmann::ordered_json to_json(const breeding_values_result& result,
                                             const model::trait_table& traits);

// `result_json` is already serialised on one line (the stored metadata document, say).
[[nodiscard]] std::string success_line_raw(std::string_view request_id, std::string_view result_json);
[[nodiscard]] std::string success_line(std::string_view request_id, const nlohmann::ordered_json& result);
// A null request id for lines whose id could not be read and for unsolicited errors.
[[nodiscard]] std::string error_line(const std::optional<std::string>& request_id, std::string_view code,
                                     std::string_view message);

}  // namespace tandura::engine::protocol
