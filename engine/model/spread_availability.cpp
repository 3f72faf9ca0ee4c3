// The marker coverage and shrinkage checks behind a trait's progeny spread.
#include "spread_availability.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace tandura::engine::model {
namespace {

// Three significant digits keep the messages short: 287.46 becomes "287" and 0.12345 becomes
// "0.123".
std::string figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

}  // namespace

// One pass gathers a marker count and the outermost positions per chromosome; the second checks
// the counts and adds up the spans. The count check comes first, so a map that is both sparse and
// short is reported as few_markers. The ordered map makes the lowest-numbered sparse chromosome
// the one named.
std::optional<spread_limit> map_spread_limit(const marker_map& map) {
    struct chromosome {
        std::size_t markers = 0;
        double low = 0.0;
        double high = 0.0;
    };
    std::map<std::uint8_t, chromosome> found;
    for (std::size_t j = 0; j < map.chromosomes.size(); ++j) {
        const double cm = map.positions_cm[j];
        // A new entry starts with both ends at this marker's position, because starting at 0 would
        // stretch the span down to the origin. Markers may come in any order: positions 12, 5 and
        // 40 end with low 5 and high 40, a share of 35 cM.
        auto [at, added] = found.try_emplace(map.chromosomes[j], chromosome{0, cm, cm});
        chromosome& c = at->second;
        ++c.markers;
        c.low = std::min(c.low, cm);
        c.high = std::max(c.high, cm);
    }
    double span = 0.0;
    for (const auto& [number, c] : found) {
        if (c.markers < min_markers_per_chromosome) {
            return spread_limit{"few_markers", "chromosome " + std::to_string(number) + " carries " +
                                                   std::to_string(c.markers) +
                                                   " markers; the progeny spread needs at least " +
                                                   std::to_string(min_markers_per_chromosome) +
                                                   " on each chromosome"};
        }
        span += c.high - c.low;
    }
    // An empty map gets this far with a span of 0 and is refused here. The negated comparison also
    // refuses a NaN span, which a plain "less than" would let through.
    if (!(span >= min_map_span_cm)) {
        return spread_limit{"short_map", "the markers span " + figure(span) + " cM on " +
                                             std::to_string(found.size()) +
                                             (found.size() == 1 ? " chromosome" : " chromosomes") +
                                             "; the progeny spread needs a map of at least " +
                                             figure(min_map_span_cm) + " cM"};
    }
    return std::nullopt;
}

std::optional<spread_limit> trait_spread_limit(const std::optional<spread_limit>& map_limit,
                                               double spread_scale) {
    // The map's limit applies to every trait alike, so it takes precedence and the trait's own
    // scale is not looked at.
    if (map_limit) return map_limit;
    const std::string bounds =
        "; from " + figure(min_spread_scale) + " to " + figure(max_spread_scale) + " is plausible)";
    if (spread_scale > max_spread_scale) {
        return spread_limit{"spread_scale",
                            "the marker effects reproduce only 1/" + figure(spread_scale) +
                                " of the genetic variance the model finds among the lines (spread scale " +
                                figure(spread_scale) + bounds};
    }
    // NaN fails the comparison above as well as this one, so the negation is what keeps it from
    // passing as plausible. Both bounds themselves are accepted.
    if (!(spread_scale >= min_spread_scale)) {
        return spread_limit{"spread_scale",
                            "the marker effects reproduce more genetic variance than the model finds among "
                            "the lines (spread scale " +
                                figure(spread_scale) + bounds};
    }
    return std::nullopt;
}

}  // namespace tandura::engine::model
