// Whether a trait's progeny spread (and so its usefulness) means something: the markers must cover the
// genome densely enough for the linkage kernel to see how it segregates, and the shrinkage correction
// (`spread_scale`) must be a plausible one. Where either fails the engine answers the spread as not
// available, with the reason, instead of a number.
//
// Bounds, and why:
//   - at least 20 markers on every chromosome of the map: fewer leave a chromosome's segregation to a
//     handful of effects 7 cM or more apart, whose linkage says little about the QTL between them;
//   - a map of at least 300 cM in all (rice's twelve chromosomes span about 1,500): the spread of a cross is
//     the sum of independent chromosomes' shares, and a map of one chromosome or two puts the whole genome's
//     variance on one linkage group, where it adds up as if fully linked;
//   - a spread scale from 0.25 to 10: it is the genetic variance the model attributes to the lines over the
//     variance the marker effects reproduce, about one over the breeding values' mean reliability (the
//     sample's: 0.98 to 1.6). Above 10 the effects carry under a tenth of the variance and the spread is
//     mostly the correction; below 0.25 they carry four times the variance the model finds, which shrunken
//     effects cannot (the relationships' rescaling and blend let it fall somewhat below 1 in small
//     programmes).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model_inputs.hpp"

namespace tandura::engine::model {

inline constexpr std::size_t min_markers_per_chromosome = 20;
inline constexpr double min_map_span_cm = 300.0;
inline constexpr double min_spread_scale = 0.25;
inline constexpr double max_spread_scale = 10.0;

// Why a spread is withheld: a machine code and the reason in words, with the figures.
struct spread_limit {
    std::string_view code;  // few_markers, short_map or spread_scale
    std::string reason;
};

// What keeps the map from carrying any trait's spread, if anything.
[[nodiscard]] std::optional<spread_limit> map_spread_limit(const marker_map& map);
// What keeps one trait's spread from meaning something: the map's limit, else its spread scale's.
[[nodiscard]] std::optional<spread_limit> trait_spread_limit(const std::optional<spread_limit>& map_limit,
                                                             double spread_scale);

}  // namespace tandura::engine::model
