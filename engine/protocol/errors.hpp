// The engine's error codes and the one rule by which each is raised.
// clang-format off
//
// | Code                   | Raised when                                                                       |
// |------------------------|-----------------------------------------------------------------------------------|
// | REQUEST_INVALID        | the line is not JSON or not an object; `protocol_version`, `request_id` or        |
// |                        | `operation` is missing or not a string; `limit` is not an integer 1..1000000;     |
// |                        | `traits` is not an array; `rank` has neither or both of `candidates` and `pool`;  |
// |                        | `candidates` is not an array of two-element arrays; `pool` is not an array;       |
// |                        | `criterion` is not "mean" or "usefulness"; `selected_fraction` is not a number in |
// |                        | (0, 0.5]; `max_uses_per_parent` is not an integer 1..1000000; a weight is a       |
// |                        | number above 1000 (weights are in (0, 1000]); the line is longer than the engine  |
// |                        | reads (64 MiB); `breeding_values` without a `line_ids` array                      |
// |                        | (`plan`) `crosses` is missing or not an integer 1..1000; neither `pool` nor both  |
// |                        | `female_pool` and `male_pool`, or both kinds; `include`/`exclude` not arrays of   |
// |                        | pairs; a plan number out of its range; both `coancestry_max` and                  |
// |                        | `coancestry_weight`                                                               |
// | PROTOCOL_UNSUPPORTED   | `protocol_version` is a string other than "1.0.0"                                 |
// | OPERATION_UNKNOWN      | `operation` is not metadata, predict, historical_pair, rank, plan or              |
// |                        | breeding_values                                                                   |
// | PARENT_MALFORMED       | a parent id (also in `candidates`, `pool` or `line_ids`) is missing, not a        |
// |                        | string, empty after trimming white space, longer than 128 bytes, or holds a       |
// |                        | control character                                                                 |
// | TRAIT_INVALID          | `traits` is empty or names a code outside the bundle's trait table, or a trait    |
// |                        | the bundle carries no model for (the message gives the reason); an `objectives`   |
// |                        | or `weights` key is such a code; `predict` names no traits and none is modelled   |
// | OBJECTIVE_INVALID      | `objectives` is missing, not an object or empty; a direction is not a string the  |
// |                        | trait accepts (its table's `directions`; the sample: GY maximize; DTF maximize or |
// |                        | minimize; NO, LB minimize); a trait given twice                                   |
// | WEIGHTS_INVALID        | `weights` is not an object; a weight is not a number greater than 0; a weight for |
// |                        | a trait of one direction without an objective for that trait                      |
// | DTF_OBJECTIVE_REQUIRED | a weight for a trait that may be ranked either way (the sample's DTF) while       |
// |                        | `objectives` has no direction for it                                              |
// | PARENT_UNKNOWN         | a trimmed parent id (or a `line_ids` entry) names no line of the reference dataset|
// | SELF_CROSS             | both parents name the same line                                                   |
// | GENOTYPE_UNAVAILABLE   | a parent is a reference line without a recorded genotype                          |
// | PARENT_INELIGIBLE      | a genotyped parent is not an accepted parent of every requested trait             |
// | PLAN_INFEASIBLE        | `plan`: the pools, use limits, kinship cap, required crosses or coancestry target |
// |                        | leave no plan of N crosses (the message says which)                               |
// | SPREAD_UNAVAILABLE     | `rank` by usefulness names an objective trait whose progeny spread the markers    |
// |                        | cannot carry (the message gives the reason; rank by mean instead)                 |
// | BUNDLE_INVALID         | (unsolicited, at start) a bundle file is missing, altered or unreadable           |
//
// clang-format on
// The checks run in the order of the table; the first that applies is answered. In `rank`, pairs with
// unknown, ungenotyped or ineligible parents, self-crosses, recorded crosses and repeated pairs are not
// errors: they are not eligible. Blank lines (empty or only white space) are skipped without an answer.
#pragma once

#include <string_view>

namespace tandura::engine::protocol::codes {

inline constexpr std::string_view request_invalid = "REQUEST_INVALID";
inline constexpr std::string_view protocol_unsupported = "PROTOCOL_UNSUPPORTED";
inline constexpr std::string_view operation_unknown = "OPERATION_UNKNOWN";
inline constexpr std::string_view parent_malformed = "PARENT_MALFORMED";
inline constexpr std::string_view trait_invalid = "TRAIT_INVALID";
inline constexpr std::string_view objective_invalid = "OBJECTIVE_INVALID";
inline constexpr std::string_view weights_invalid = "WEIGHTS_INVALID";
inline constexpr std::string_view dtf_objective_required = "DTF_OBJECTIVE_REQUIRED";
inline constexpr std::string_view parent_unknown = "PARENT_UNKNOWN";
inline constexpr std::string_view self_cross = "SELF_CROSS";
inline constexpr std::string_view genotype_unavailable = "GENOTYPE_UNAVAILABLE";
inline constexpr std::string_view parent_ineligible = "PARENT_INELIGIBLE";
inline constexpr std::string_view plan_infeasible = "PLAN_INFEASIBLE";
inline constexpr std::string_view spread_unavailable = "SPREAD_UNAVAILABLE";
inline constexpr std::string_view bundle_invalid = "BUNDLE_INVALID";
inline constexpr std::string_view internal_error = "INTERNAL_ERROR";

}  // namespace tandura::engine::protocol::codes
