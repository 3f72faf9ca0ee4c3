// Answers protocol request lines from the loaded model: the seam between protocol messages and the model.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/prediction_model.hpp"
#include "protocol/request_parser.hpp"

namespace tandura::engine::server {

class engine_server {
public:
    engine_server(std::string metadata_json, model::prediction_model model);

    // The response line for one request line (without its line feed); nothing for a blank line. Never throws:
    // whatever goes wrong inside becomes an error response.
    [[nodiscard]] std::optional<std::string> answer(std::string_view line, std::size_t readable_after = 0);

private:
    std::string handle(const std::string& request_id, const protocol::request_body& body);
    std::string predict(const std::string& request_id, const protocol::predict_request& request);
    std::string rank(const std::string& request_id, const protocol::rank_request& request);
    std::string plan(const std::string& request_id, const protocol::plan_request& request);
    // SPREAD_UNAVAILABLE when usefulness is asked of an objective trait whose spread is withheld.
    [[nodiscard]] std::optional<error> usefulness_refused(std::span<const model::objective> objectives,
                                                          model::criterion by) const;
    std::string breeding_values(const std::string& request_id,
                                const protocol::breeding_values_request& request);

    std::string m_metadata_json;
    model::prediction_model m_model;
    protocol::request_parser m_parser;
};

}  // namespace tandura::engine::server
