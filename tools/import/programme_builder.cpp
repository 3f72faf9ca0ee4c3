// The line set is the union of the three files; a parent outside it stays a name in the pedigree (a founder
// with no records), as the shipped reference data record their introductions.
#include "programme_builder.hpp"

#include <algorithm>
#include <unordered_set>

namespace tandura::import {
namespace {

// Depth-first search over child-to-parent links; each cycle is reported once, at its first line.
void report_cycles(const pedigree_input& pedigree,
                   const std::unordered_map<std::string, std::size_t>& entry_of, diagnostics& found) {
    const std::size_t n = pedigree.entries.size();
    enum class mark : std::uint8_t { unseen, open, done };
    std::vector<mark> marks(n, mark::unseen);
    auto parents_of = [&](std::size_t e) {
        std::vector<std::pair<std::size_t, std::size_t>> out;  // entry, column
        const auto& entry = pedigree.entries[e];
        for (const auto& [parent, column] : {std::pair{&entry.parent_a, pedigree.parent_a_column},
                                             std::pair{&entry.parent_b, pedigree.parent_b_column}})
            if (*parent)
                if (const auto it = entry_of.find(**parent); it != entry_of.end())
                    out.emplace_back(it->second, column);
        return out;
    };
    struct frame {
        std::size_t entry;
        std::vector<std::pair<std::size_t, std::size_t>> parents;
        std::size_t next = 0;
    };
    for (std::size_t start = 0; start < n; ++start) {
        if (marks[start] != mark::unseen) continue;
        std::vector<frame> stack;
        stack.push_back({start, parents_of(start)});
        marks[start] = mark::open;
        while (!stack.empty()) {
            frame& top = stack.back();
            if (top.next == top.parents.size()) {
                marks[top.entry] = mark::done;
                stack.pop_back();
                continue;
            }
            const auto [parent, column] = top.parents[top.next++];
            if (marks[parent] == mark::unseen) {
                marks[parent] = mark::open;
                stack.push_back({parent, parents_of(parent)});
            } else if (marks[parent] == mark::open) {
                std::size_t from = 0;
                while (stack[from].entry != parent) ++from;
                std::string path;
                for (std::size_t i = from; i < stack.size(); ++i)
                    path += pedigree.entries[stack[i].entry].id + " → ";
                path += pedigree.entries[parent].id;
                const auto& child = pedigree.entries[stack.back().entry];
                found.error(
                    "pedigree_cycle",
                    "the pedigree goes round in a circle: " + path + " (each line followed by a parent)",
                    pedigree_location(pedigree, child, column, pedigree.entries[parent].id));
            }
        }
    }
}

}  // namespace

programme build_programme(const pedigree_input& pedigree, const phenotype_input& phenotypes,
                          const genotype_input& genotypes, const filtered_genotypes& filtered,
                          diagnostics& found) {
    programme out;
    auto& counts = out.counts;
    std::unordered_map<std::string, std::size_t> index;  // line id -> position in out.lines
    std::unordered_map<std::string, std::size_t> entry_of;
    for (std::size_t e = 0; e < pedigree.entries.size(); ++e) {
        const auto& entry = pedigree.entries[e];
        entry_of.emplace(entry.id, e);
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

    for (const auto& [id, records] : phenotypes.lines) {
        auto& line = out.lines[index.at(id)];
        for (int t = 0; t < trait_count; ++t) {
            if (records.observations[t] == 0) continue;
            line.traits[t] = {records.sum[t] / static_cast<double>(records.observations[t]),
                              records.observations[t]};
        }
        if (records.first_year) out.line_years.emplace(id, static_cast<int>(*records.first_year));
    }
    for (std::size_t s = 0; s < genotypes.samples.size(); ++s)
        if (filtered.sample_kept[s]) out.lines[index.at(genotypes.samples[s])].genotyped = true;
    counts.genotyped_lines = filtered.matrix.line_count();
    counts.lines = out.lines.size();

    std::unordered_set<std::string> unlisted;
    for (const auto& entry : pedigree.entries) {
        for (const auto& [parent, column] : {std::pair{&entry.parent_a, pedigree.parent_a_column},
                                             std::pair{&entry.parent_b, pedigree.parent_b_column}}) {
            if (!*parent) continue;
            if (!index.contains(**parent)) {
                if (unlisted.insert(**parent).second)
                    found.warn("parent_not_a_line",
                               "parents not listed as lines were kept in the pedigree as founders (no "
                               "parents, no records)",
                               "parent not listed as a line",
                               pedigree_location(pedigree, entry, column, **parent));
                continue;
            }
            const auto parent_entry = entry_of.find(**parent);
            if (entry.year && parent_entry != entry_of.end()) {
                const auto& parent_year = pedigree.entries[parent_entry->second].year;
                if (parent_year && *entry.year < *parent_year)
                    found.warn("child_before_parent", "lines dated before one of their parents",
                               pedigree.order_column + " " + std::to_string(*entry.year) +
                                   " is before the parent's " + std::to_string(*parent_year),
                               pedigree_location(pedigree, entry, pedigree.order_column_index,
                                                 std::to_string(*entry.year)));
            }
        }
    }
    counts.parents_not_lines = unlisted.size();
    counts.founders = unlisted.size();
    for (const auto& line : out.lines) counts.founders += line.has_pedigree() ? 0 : 1;
    report_cycles(pedigree, entry_of, found);
    return out;
}

}  // namespace tandura::import
