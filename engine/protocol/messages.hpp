// Request and result messages of the engine protocol, as plain structs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/line_id.hpp"
#include "common/result.hpp"
#include "model/cross_estimates.hpp"
#include "model/plan_builder.hpp"
#include "model/ranking.hpp"
#include "model/spread_availability.hpp"
#include "model/trait_table.hpp"

namespace tandura::engine::protocol {

inline constexpr std::string_view protocol_version = "1.0.0";
inline constexpr std::int64_t default_rank_limit = 20;
inline constexpr std::int64_t max_rank_limit = 1'000'000;
inline constexpr std::size_t max_parent_id_bytes = line_id::max_bytes;
inline constexpr double max_selected_fraction = 0.5;
// Weights are relative, so nothing is lost by a bound; with it, four weights can never sum to infinity, which
// would make every score 0 and leave the pairs in the pool's order.
inline constexpr double max_weight = 1000.0;

struct metadata_request {};

struct historical_pair_request {
    std::string parent_a;  // trimmed
    std::string parent_b;
};

// Traits are named by their position in the bundle's trait table.
struct predict_request {
    std::string parent_a;
    std::string parent_b;
    std::vector<std::size_t> traits;  // in table order; every modelled trait when the request names none
};

struct rank_request {
    // Exactly one of the two is used: `pool` when `from_pool`. Trimmed ids; they view the parser's buffer
    // and live until the next line is parsed.
    std::vector<std::array<std::string_view, 2>> candidates;
    std::vector<std::string_view> pool;
    bool from_pool = false;
    std::vector<model::objective>
        objectives;  // in table order, each with its applied weight (1 unless given)
    model::rank_options options;
};

inline constexpr std::int64_t max_plan_crosses = 1000;
inline constexpr std::int64_t max_frontier_points = 50;

// Ids are trimmed and view the parser's buffer, as in rank.
struct plan_request {
    std::vector<std::string_view> pool;
    std::vector<std::string_view> female_pool;
    std::vector<std::string_view> male_pool;
    bool two_pools = false;
    std::vector<std::array<std::string_view, 2>> include;
    std::vector<std::array<std::string_view, 2>> exclude;
    std::vector<model::objective> objectives;
    model::plan_options options;
};

// The model's own value of each listed line, per trait (every modelled one unless `traits` names some).
struct breeding_values_request {
    std::vector<std::string> line_ids;  // trimmed, in the order given
    std::vector<std::size_t> traits;    // in table order
};

using request_body = std::variant<metadata_request, historical_pair_request, predict_request, rank_request,
                                  plan_request, breeding_values_request>;

struct parsed_request {
    std::optional<std::string> request_id;  // absent when it could not be read as a string
    result<request_body> body;
};

// With `withheld`, the spread and usefulness are answered as null with the reason
// ("spread_unavailable": {"code", "reason"}) instead of the estimate's numbers.
struct prediction_entry {
    std::size_t t = 0;
    model::trait_estimate estimate;
    std::optional<model::spread_limit> withheld;
};

// Two traits' correlation within the cross; none where either does not segregate in it.
struct trait_correlation {
    std::size_t t = 0;
    std::size_t u = 0;
    std::optional<double> correlation;
};

// Answered as {"bundle_version", "parent_ids", "predictions": {code: {"value", "units", "progeny_sd",
// "usefulness", "usefulness_direction"}}, "is_historical_pair"}, and with two traits or more
// "genetic_correlations": [{"traits": [code, code], "correlation": r or null}] for every pair of them in
// trait order (null also where either trait's spread is withheld).
struct predict_result {
    std::string parent_a;
    std::string parent_b;
    std::vector<prediction_entry> predictions;
    bool is_historical_pair = false;
    std::vector<trait_correlation> correlations;
};

// A rank answer's row: {"parent_ids", "predictions", "index_progeny_sd" (usefulness of several traits only:
// the progeny SD of the standardised index the score adds i times), "application_prioritization_score"}.
struct ranked_row {
    std::string_view parent_a;
    std::string_view parent_b;
    std::vector<prediction_entry> predictions;
    std::optional<double> index_progeny_sd;
    double score = 0.0;
};

// Answered as {"breeding_values": [{"line_id", "values": {code: value or null}}]} in request order, null
// where the model has no value for the line.
struct breeding_values_result {
    struct row {
        std::string line_id;
        std::vector<std::optional<double>> values;  // per requested trait
    };
    std::vector<std::size_t> traits;
    std::vector<row> rows;
};

struct rank_result {
    std::vector<model::objective> objectives;
    model::rank_options options;
    std::size_t eligible_candidate_count = 0;
    std::vector<ranked_row> candidates;
};

// Answered as {"bundle_version", "criterion", "selected_fraction", "plan", "frontier",
// "eligible_candidate_count"}; a plan is {"crosses": [{"parent_a", "parent_b", "score", "index_progeny_sd"
// (usefulness of several traits only), "predictions", "pair_kinship", "included"}], "gain",
// "coancestry", "distinct_parents", "uses": [{"line_id", "uses"}], "bound", "gap", "exact",
// "coancestry_weight", "method"}, and each frontier entry is a plan of the same shape.
struct plan_result {
    std::vector<model::objective> objectives;
    model::plan_options options;
    model::plan_outcome outcome;
};

}  // namespace tandura::engine::protocol
