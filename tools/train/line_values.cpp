// Which individuals the records reach, by the parts of the pedigree (and the genomic block) they lie in.
#include "line_values.hpp"

#include <cstdint>
#include <numeric>

namespace tandura::train {
namespace {

// Disjoint sets over pedigree positions, with path halving.
class linked_parts {
public:
    explicit linked_parts(std::size_t size) : m_parent(size) {
        std::iota(m_parent.begin(), m_parent.end(), 0U);
    }

    std::uint32_t root(std::uint32_t i) {
        while (m_parent[i] != i) {
            m_parent[i] = m_parent[m_parent[i]];
            i = m_parent[i];
        }
        return i;
    }
    void join(std::uint32_t a, std::uint32_t b) { m_parent[root(a)] = root(b); }

private:
    std::vector<std::uint32_t> m_parent;
};

}  // namespace

std::vector<std::optional<double>> informed_breeding_values(const single_step_relationships& relationships,
                                                            const trait_records& records,
                                                            const mme_solution& solution) {
    const ordered_pedigree& pedigree = relationships.pedigree;
    linked_parts parts(pedigree.size());
    for (std::uint32_t i = 0; i < pedigree.size(); ++i) {
        for (const std::int32_t parent : pedigree.parents[i]) {
            if (parent >= 0) parts.join(i, static_cast<std::uint32_t>(parent));
        }
    }
    // The genomic relationships tie every genotyped line to every other.
    for (std::size_t s = 1; s < relationships.genotyped.size(); ++s)
        parts.join(relationships.genotyped[s], relationships.genotyped[0]);

    std::vector<bool> reached(pedigree.size(), false);
    for (const std::uint32_t individual : records.individual) reached[parts.root(individual)] = true;
    std::vector<std::optional<double>> values(pedigree.size());
    for (std::uint32_t i = 0; i < pedigree.size(); ++i) {
        if (reached[parts.root(i)]) values[i] = solution.mean + solution.u(i);
    }
    return values;
}

}  // namespace tandura::train
