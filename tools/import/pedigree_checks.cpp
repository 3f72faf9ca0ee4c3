// Runs as soon as the pedigree is read, so its problems are reported even when another file failed.
#include "pedigree_checks.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tandura::import {
namespace {

using entry_index = std::unordered_map<std::string, std::size_t>;

// The listed parents of an entry: their entries and the column naming each.
std::vector<std::pair<std::size_t, std::size_t>> listed_parents(const pedigree_input& pedigree,
                                                                const entry_index& entry_of, std::size_t e) {
    // Parents that have no row of their own are skipped, since there is no entry to follow or
    // compare with. The column travels along so a report can point at the exact cell.
    std::vector<std::pair<std::size_t, std::size_t>> out;
    const auto& entry = pedigree.entries[e];
    for (const auto& [parent, column] : {std::pair{&entry.parent_a, pedigree.parent_a_column},
                                         std::pair{&entry.parent_b, pedigree.parent_b_column}})
        if (*parent)
            if (const auto it = entry_of.find(**parent); it != entry_of.end())
                out.emplace_back(it->second, column);
    return out;
}

// Depth-first search over child-to-parent links; each cycle is reported once, at its first line.
void report_cycles(const pedigree_input& pedigree, const entry_index& entry_of, diagnostics& found) {
    const std::size_t n = pedigree.entries.size();
    // "open" means the entry is on the current search path and "done" means all its ancestors have
    // been followed. Meeting an open entry again closes a cycle; meeting a done one is just a
    // shared ancestor.
    enum class mark : std::uint8_t { unseen, open, done };
    std::vector<mark> marks(n, mark::unseen);
    auto parents_of = [&](std::size_t e) { return listed_parents(pedigree, entry_of, e); };
    struct frame {
        std::size_t entry;
        std::vector<std::pair<std::size_t, std::size_t>> parents;
        std::size_t next = 0;
    };
    // Each entry is tried as a start because the pedigree may fall into unconnected families.
    for (std::size_t start = 0; start < n; ++start) {
        if (marks[start] != mark::unseen) continue;
        // An explicit stack keeps a very long line of descent from exhausting the call stack.
        std::vector<frame> stack;
        stack.push_back({start, parents_of(start)});
        marks[start] = mark::open;
        while (!stack.empty()) {
            // This reference is not valid after the push_back below, which may move the frames;
            // the parent and column are therefore copied out first.
            frame& top = stack.back();
            if (top.next == top.parents.size()) {
                marks[top.entry] = mark::done;
                stack.pop_back();
                continue;
            }
            // The position advances before descending, so the search resumes at the next parent
            // when it comes back to this frame.
            const auto [parent, column] = top.parents[top.next++];
            if (marks[parent] == mark::unseen) {
                marks[parent] = mark::open;
                stack.push_back({parent, parents_of(parent)});
            } else if (marks[parent] == mark::open) {
                // An open parent is on the stack, so this search ends. The cycle is the part of
                // the stack from that parent upward; entries below it only lead into the circle.
                std::size_t from = 0;
                while (stack[from].entry != parent) ++from;
                std::string path;
                // With A's parent B, B's parent C and C's parent A, the stack holds A, B, C and
                // the path reads "A → B → C → A". The location is C's cell naming A, the link that
                // closes the circle.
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

// Needs a year on both sides and skips the pair otherwise. Equal years pass; a child of 2010 with
// a parent of 2012 is warned about, once for each such parent.
void report_children_before_parents(const pedigree_input& pedigree, const entry_index& entry_of,
                                    diagnostics& found) {
    for (std::size_t e = 0; e < pedigree.entries.size(); ++e) {
        const auto& entry = pedigree.entries[e];
        if (!entry.year) continue;
        for (const auto& [parent, column] : listed_parents(pedigree, entry_of, e)) {
            const auto& parent_year = pedigree.entries[parent].year;
            if (parent_year && *entry.year < *parent_year)
                found.warn("child_before_parent", "lines dated before one of their parents",
                           pedigree.order_column + " " + std::to_string(*entry.year) +
                               " is before the parent's " + std::to_string(*parent_year),
                           pedigree_location(pedigree, entry, pedigree.order_column_index,
                                             std::to_string(*entry.year)));
        }
    }
}

}  // namespace

// The index is built first because both checks look parents up by line_id. read_pedigree has
// already dropped repeated ids, so each id leads to one entry.
void check_pedigree(const pedigree_input& pedigree, diagnostics& found) {
    entry_index entry_of;
    for (std::size_t e = 0; e < pedigree.entries.size(); ++e) entry_of.emplace(pedigree.entries[e].id, e);
    report_cycles(pedigree, entry_of, found);
    report_children_before_parents(pedigree, entry_of, found);
}

}  // namespace tandura::import
