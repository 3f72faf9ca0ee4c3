// Counts over a simulated dataset: the dataset summary figures and the historical crosses a model can use.
#include "dataset.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

namespace tandura::simulate {

// Converts simulated lines to the reference database's form and counts what the dataset offers for
// training. count_dataset() goes through reference_lines(), so its figures describe the lines as
// they are recorded there; count_historical_crosses() works on the dataset itself. A trait without
// observations gets mean 0 and count 0, so the count has to be looked at before the mean.
std::vector<tools::reference_line> reference_lines(const simulated_dataset& dataset) {
    std::vector<tools::reference_line> lines;
    lines.reserve(dataset.lines.size());
    for (const auto& line : dataset.lines) {
        tools::reference_line& out = lines.emplace_back();
        out.id = line.id;
        out.genotyped = line.genotyped;
        out.parent_1 = line.parent_1;
        out.parent_2 = line.parent_2;
        for (int t = 0; t < trait_count; ++t)
            out.traits[t] = {line.phenotypes[t].mean(), line.phenotypes[t].count};
    }
    return lines;
}

dataset_counts count_dataset(const simulated_dataset& dataset) {
    return tools::count_reference_lines(reference_lines(dataset));
}

historical_cross_facts count_historical_crosses(const simulated_dataset& dataset) {
    std::unordered_map<std::string, const dataset_line*> by_id;
    for (const auto& line : dataset.lines) by_id.emplace(line.id, &line);
    // False for an unrecorded parent and for one that is named but is not a line of the dataset.
    auto genotyped = [&](const std::optional<std::string>& id) {
        if (!id) return false;
        const auto found = by_id.find(*id);
        return found != by_id.end() && found->second->genotyped;
    };

    std::array<std::set<std::pair<std::string, std::string>>, trait_count> pairs;
    std::array<std::set<std::string>, trait_count> parents;
    for (const auto& line : dataset.lines) {
        if (!genotyped(line.parent_1) || !genotyped(line.parent_2) || *line.parent_1 == *line.parent_2)
            continue;
        // Ordering the two ids makes A×B and B×A one pair. The result holds references into
        // `dataset`, which outlives them.
        const auto pair = std::minmax(*line.parent_1, *line.parent_2);
        for (int t = 0; t < trait_count; ++t) {
            // With offspring of A×B, B×A and A×C observed for a trait, it gets 2 pairs and 3
            // parents.
            if (line.phenotypes[t].count == 0) continue;
            pairs[t].emplace(pair.first, pair.second);
            parents[t].insert(pair.first);
            parents[t].insert(pair.second);
        }
    }
    historical_cross_facts facts;
    for (int t = 0; t < trait_count; ++t) {
        facts.pairs[t] = pairs[t].size();
        facts.parents[t] = parents[t].size();
    }
    return facts;
}

}  // namespace tandura::simulate
