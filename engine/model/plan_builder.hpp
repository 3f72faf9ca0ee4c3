// A crossing plan from pools of lines: N crosses that push the index while keeping the group coancestry in
// check, under limits on each parent's uses, a kinship cap between the two parents of a cross, crosses that
// must be in or out; and the frontier of plans from gain only to diversity first.
//
// The gain is the mean score of the plan's crosses (the score rank gives a pair, by mean or usefulness);
// the coancestry is f = cᵀKc with c_i = uses_i / 2N and K the genomic kinship (plan_kinship.hpp). The
// candidate crosses are those among the best lines by their best cross (4N lines, from 60 up to 2,000 unless
// the use limits need more; all of them in
// small pools or when every line has a minimum number of uses); plan_solver.hpp chooses among them and
// plan_bound.hpp bounds the optimum over every eligible cross.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "prediction_model.hpp"
#include "ranking.hpp"

namespace tandura::engine::model {

struct plan_lines {
    // One pool (all its pairs), or a female and a male pool (every female with every male).
    std::vector<std::uint32_t> pool;
    std::vector<std::uint32_t> female_pool;
    std::vector<std::uint32_t> male_pool;
    bool two_pools = false;
    std::vector<line_pair> include;  // no_line for an id that names no line
    std::vector<line_pair> exclude;
};

struct plan_options {
    criterion by = criterion::mean;
    double selected_fraction = default_selected_fraction;
    std::size_t crosses = 1;
    std::size_t min_uses = 0;
    std::size_t max_uses = 0;  // 0: N
    std::optional<double> max_pair_kinship;
    std::optional<double> coancestry_max;
    double coancestry_weight = 0.0;
    bool exclude_historical = true;
    std::size_t frontier_points = 10;
};

struct plan_cross {
    ranked_candidate row;                   // parents, score, σ_I
    std::vector<trait_estimate> estimates;  // per objective
    double pair_kinship = 0.0;
    bool included = false;
};

struct crossing_plan {
    std::vector<plan_cross> crosses;  // highest score first
    double gain = 0.0;
    double coancestry = 0.0;
    std::size_t distinct_parents = 0;
    std::vector<std::pair<std::uint32_t, std::size_t>> uses;  // line, uses; most used first
    double bound = 0.0;  // upper bound on the gain of any plan whose coancestry is at most this one's
    double gap = 0.0;    // (bound − gain) / |bound|
    double coancestry_weight = 0.0;
    bool exact = false;
    std::string method;
};

struct plan_outcome {
    crossing_plan plan;
    std::vector<crossing_plan> frontier;
    std::size_t eligible_count = 0;
};

// Fails, with a reason a breeder can read, when the constraints leave no plan of N crosses.
[[nodiscard]] result<plan_outcome> make_plan(const prediction_model& model, const plan_lines& lines,
                                             std::span<const objective> objectives,
                                             const plan_options& options);

}  // namespace tandura::engine::model
