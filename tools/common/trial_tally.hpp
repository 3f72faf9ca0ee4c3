// A line's recorded observations per trait and trial, as the trial books give them: the reference database
// keeps only each line's means, the trials say which environments each mean mixes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "reference_database.hpp"

namespace tandura::tools {

struct trial_tally {
    std::string trial;
    std::int64_t year = 0;  // 0 when the trial book gives none
    std::uint64_t records = 0;
    double sum = 0;  // of the recorded observations
};

// Per trait (the programme's order), per line id: its trials. A trait past the end has none.
using trial_tallies = std::vector<std::unordered_map<std::string, std::vector<trial_tally>>>;

}  // namespace tandura::tools
