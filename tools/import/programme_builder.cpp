// The line set is the union of the three files; a parent outside it stays a name in the pedigree (a founder
// with no records), as the shipped reference data record their introductions.
#include "programme_builder.hpp"

#include <unordered_set>

namespace tandura::import {
namespace {

// Each line's trait means, trials and first trial year; a pedigree year, read before, stays the line's year.
void add_records(const phenotype_input& phenotypes, const std::unordered_map<std::string, std::size_t>& index,
                 programme& out) {
    const std::size_t traits = phenotypes.trait_codes.size();
    for (auto& line : out.lines) line.traits.assign(traits, {});
    out.trials.resize(traits);
    for (const auto& [id, records] : phenotypes.lines) {
        auto& line = out.lines[index.at(id)];
        for (std::size_t t = 0; t < traits; ++t) {
            if (records.observations[t] == 0) continue;
            line.traits[t] = {records.sum[t] / static_cast<double>(records.observations[t]),
                              records.observations[t]};
            auto& trials = out.trials[t][id];
            for (const auto& [where, tally] : records.trials[t]) trials.push_back(tally);
        }
        if (!records.first_year) continue;
        out.line_years.emplace(id, static_cast<int>(*records.first_year));
        out.record_years.emplace(id, static_cast<int>(*records.first_year));
    }
}

// Parents the line set does not hold, each warned about once; returns how many.
std::uint64_t warn_unlisted_parents(const pedigree_input& pedigree,
                                    const std::unordered_map<std::string, std::size_t>& index,
                                    diagnostics& found) {
    std::unordered_set<std::string> unlisted;
    for (const auto& entry : pedigree.entries) {
        for (const auto& [parent, column] : {std::pair{&entry.parent_a, pedigree.parent_a_column},
                                             std::pair{&entry.parent_b, pedigree.parent_b_column}}) {
            if (!*parent) continue;
            // A listed parent never enters the set, and insert reports true just for a new name. A
            // parent named in three rows is thus warned about once, at the first of them, and
            // counted once.
            if (!index.contains(**parent) && unlisted.insert(**parent).second)
                found.warn("parent_not_a_line",
                           "parents not listed as lines were kept in the pedigree as founders (no "
                           "parents, no records)",
                           "parent not listed as a line",
                           pedigree_location(pedigree, entry, column, **parent));
        }
    }
    return unlisted.size();
}

}  // namespace

programme build_programme(const pedigree_input& pedigree, const phenotype_input& phenotypes,
                          const genotype_input& genotypes, const filtered_genotypes& filtered,
                          diagnostics& found) {
    programme out;
    auto& counts = out.counts;
    std::unordered_map<std::string, std::size_t> index;  // line id -> position in out.lines
    for (const auto& entry : pedigree.entries) {
        index.emplace(entry.id, out.lines.size());
        auto& line = out.lines.emplace_back();
        line.id = entry.id;
        line.parent_1 = entry.parent_a;
        line.parent_2 = entry.parent_b;
        counts.pedigree_links += (entry.parent_a ? 1 : 0) + (entry.parent_b ? 1 : 0);
        if (entry.year) out.line_years.emplace(entry.id, static_cast<int>(*entry.year));
    }
    counts.pedigree_lines = pedigree.entries.size();

    // A line only the phenotypes or the genotypes name joins the programme without parents.
    auto add_unlisted = [&](const std::string& id, const std::string& what, location where) {
        index.emplace(id, out.lines.size());
        out.lines.emplace_back().id = id;
        // Without a pedigree file every line comes from the other files: nothing to warn about.
        if (pedigree.file.empty()) return;
        found.warn("line_not_in_pedigree",
                   "lines with records but no pedigree row were added as lines without parents",
                   what + " for a line the pedigree does not list", std::move(where));
    };
    for (const auto& id : phenotypes.line_order) {
        if (index.contains(id)) continue;
        ++counts.lines_from_phenotypes;
        add_unlisted(id, "phenotype rows",
                     {phenotypes.file, phenotypes.lines.at(id).first_line, phenotypes.line_id_column + 1,
                      phenotypes.line_id_header, id});
    }
    for (std::size_t s = 0; s < genotypes.samples.size(); ++s) {
        const auto& id = genotypes.samples[s];
        if (index.contains(id)) {
            ++counts.genotyped_matched;
            continue;
        }
        ++counts.genotyped_unmatched;
        ++counts.lines_from_genotypes;
        add_unlisted(id, "genotypes",
                     {genotypes.file, genotypes.sample_line, genotypes.first_sample_column + s, {}, id});
    }

    add_records(phenotypes, index, out);
    for (std::size_t s = 0; s < genotypes.samples.size(); ++s)
        if (filtered.sample_kept[s]) out.lines[index.at(genotypes.samples[s])].genotyped = true;
    counts.genotyped_lines = filtered.matrix.line_count();
    counts.lines = out.lines.size();

    counts.parents_not_lines = warn_unlisted_parents(pedigree, index, found);
    counts.founders = counts.parents_not_lines;
    for (const auto& line : out.lines) counts.founders += line.has_pedigree() ? 0 : 1;
    return out;
}

}  // namespace tandura::import
