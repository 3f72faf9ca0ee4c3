// Counts over a simulated dataset: the dataset summary figures and the historical crosses a model can use.
#include "dataset.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

namespace tandura::simulate {

dataset_counts count_dataset(const simulated_dataset& dataset) {
    dataset_counts counts;
    counts.line_count = dataset.lines.size();
    for (const auto& line : dataset.lines) {
        counts.genotyped_line_count += line.genotyped ? 1 : 0;
        counts.pedigree_line_count += line.has_pedigree() ? 1 : 0;
        const auto observations = line.observation_count();
        counts.phenotyped_line_count += observations > 0 ? 1 : 0;
        counts.phenotype_observation_count += observations;
        for (int t = 0; t < trait_count; ++t) counts.trait_observation_counts[t] += line.phenotypes[t].count;
    }
    return counts;
}

historical_cross_facts count_historical_crosses(const simulated_dataset& dataset) {
    std::unordered_map<std::string, const dataset_line*> by_id;
    for (const auto& line : dataset.lines) by_id.emplace(line.id, &line);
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
        const auto pair = std::minmax(*line.parent_1, *line.parent_2);
        for (int t = 0; t < trait_count; ++t) {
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
