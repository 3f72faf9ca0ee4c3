// Pedigree ordering, Mendelian sampling variances of inbred lines, Henderson's A⁻¹ and Colleau's A blocks.
#include "pedigree_relationships.hpp"

#include <algorithm>
#include <map>
#include <queue>

namespace tandura::train {
namespace {

constexpr double inbred_diagonal = 2.0;  // a_ii = 1 + F with F = 1

// Coefficients of individual `start` on its ancestors (itself 1, each parent half of its child's), in
// `coefficient`; returns the touched positions. Positions decrease towards ancestors, so visiting the largest
// pending position first sees every contribution before passing it on.
std::vector<std::uint32_t> trace_ancestors(const ordered_pedigree& pedigree, std::uint32_t start,
                                           std::vector<double>& coefficient) {
    std::vector<std::uint32_t> touched{start};
    std::priority_queue<std::uint32_t> pending;
    coefficient[start] = 1.0;
    pending.push(start);
    while (!pending.empty()) {
        const std::uint32_t k = pending.top();
        pending.pop();
        for (const std::int32_t p : pedigree.parents[k]) {
            if (p == unknown_parent) continue;
            const auto parent = static_cast<std::uint32_t>(p);
            if (coefficient[parent] == 0.0) {
                touched.push_back(parent);
                pending.push(parent);
            }
            coefficient[parent] += 0.5 * coefficient[k];
        }
    }
    return touched;
}

}  // namespace

result<ordered_pedigree> order_pedigree(const std::vector<pedigree_entry>& entries) {
    // Everyone named, in first-mention order of the entries (sorted by id for determinism by the caller).
    std::vector<std::string> names;
    std::unordered_map<std::string, std::uint32_t> index;
    auto intern = [&](const std::string& id) {
        const auto [it, fresh] = index.try_emplace(id, static_cast<std::uint32_t>(names.size()));
        if (fresh) names.push_back(id);
        return it->second;
    };
    std::vector<std::array<std::int32_t, 2>> parents;
    for (const pedigree_entry& e : entries) intern(e.id);
    for (const pedigree_entry& e : entries) {
        if (e.parent_1 && !e.parent_1->empty()) intern(*e.parent_1);
        if (e.parent_2 && !e.parent_2->empty()) intern(*e.parent_2);
    }
    parents.assign(names.size(), {unknown_parent, unknown_parent});
    for (const pedigree_entry& e : entries) {
        auto& slot = parents[index.at(e.id)];
        if (e.parent_1 && !e.parent_1->empty()) slot[0] = static_cast<std::int32_t>(index.at(*e.parent_1));
        if (e.parent_2 && !e.parent_2->empty()) slot[1] = static_cast<std::int32_t>(index.at(*e.parent_2));
    }

    // Generation = 1 + the older parent's generation, by repeated relaxation with a depth guard for cycles.
    const std::size_t n = names.size();
    std::vector<std::int32_t> generation(n, -1);
    std::vector<std::uint8_t> on_path(n, 0);
    for (std::uint32_t root = 0; root < n; ++root) {
        if (generation[root] >= 0) continue;
        // Iterative depth-first walk: a node is finished when both parents are.
        std::vector<std::pair<std::uint32_t, int>> stack{{root, 0}};
        on_path[root] = 1;
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next < 2) {
                const std::int32_t p = parents[node][next++];
                if (p == unknown_parent || generation[p] >= 0) continue;
                if (on_path[p] != 0)
                    return error{"data", "the pedigree has a cycle: " + names[p] + " is its own ancestor"};
                on_path[p] = 1;
                stack.emplace_back(static_cast<std::uint32_t>(p), 0);
                continue;
            }
            std::int32_t g = 0;
            for (const std::int32_t p : parents[node])
                if (p != unknown_parent) g = std::max(g, generation[p] + 1);
            generation[node] = g;
            on_path[node] = 0;
            stack.pop_back();
        }
    }

    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return generation[a] < generation[b]; });
    std::vector<std::int32_t> moved(n);
    for (std::uint32_t k = 0; k < n; ++k) moved[order[k]] = static_cast<std::int32_t>(k);

    ordered_pedigree out;
    out.ids.reserve(n);
    out.parents.reserve(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t old = order[k];
        out.ids.push_back(names[old]);
        auto p = parents[old];
        for (auto& q : p)
            if (q != unknown_parent) q = moved[q];
        out.parents.push_back(p);
        out.position.emplace(names[old], k);
    }
    return out;
}

std::vector<double> mendelian_variances(const ordered_pedigree& pedigree) {
    const std::size_t n = pedigree.size();
    std::vector<double> d(n, inbred_diagonal);
    std::vector<double> from_first(n, 0.0);
    std::vector<double> from_second(n, 0.0);
    // Full sibs share a_sd: one trace per distinct parent pair.
    std::map<std::pair<std::int32_t, std::int32_t>, double> pair_relationship;
    for (std::size_t i = 0; i < n; ++i) {
        auto [s, t] = pedigree.parents[i];
        if (s == unknown_parent && t == unknown_parent) continue;
        if (s == unknown_parent || t == unknown_parent) {
            d[i] = inbred_diagonal - 0.25 * inbred_diagonal;
            continue;
        }
        if (s > t) std::swap(s, t);
        auto [it, fresh] = pair_relationship.try_emplace({s, t}, 0.0);
        if (fresh) {
            if (s == t) {
                it->second = inbred_diagonal;
            } else {
                // a_st = Σ_k T_sk T_tk D_k over common ancestors k (ancestors precede, so D_k is known).
                const auto first = trace_ancestors(pedigree, static_cast<std::uint32_t>(s), from_first);
                const auto second = trace_ancestors(pedigree, static_cast<std::uint32_t>(t), from_second);
                double a = 0.0;
                for (const std::uint32_t k : second)
                    if (from_first[k] != 0.0) a += from_first[k] * from_second[k] * d[k];
                for (const std::uint32_t k : first) from_first[k] = 0.0;
                for (const std::uint32_t k : second) from_second[k] = 0.0;
                it->second = a;
            }
        }
        d[i] = std::max(minimum_mendelian_variance, 1.0 - 0.5 * it->second);
    }
    return d;
}

Eigen::SparseMatrix<double> inverse_relationship(const ordered_pedigree& pedigree,
                                                 const std::vector<double>& mendelian) {
    const std::size_t n = pedigree.size();
    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(n * 7);
    for (std::size_t i = 0; i < n; ++i) {
        const double b = 1.0 / mendelian[i];
        const auto me = static_cast<int>(i);
        entries.emplace_back(me, me, b);
        for (const std::int32_t p : pedigree.parents[i]) {
            if (p == unknown_parent) continue;
            entries.emplace_back(me, p, -0.5 * b);
            entries.emplace_back(p, me, -0.5 * b);
            for (const std::int32_t q : pedigree.parents[i])
                if (q != unknown_parent) entries.emplace_back(p, q, 0.25 * b);
        }
    }
    Eigen::SparseMatrix<double> a_inverse(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n));
    a_inverse.setFromTriplets(entries.begin(), entries.end());
    return a_inverse;
}

Eigen::MatrixXd relationship_block(const ordered_pedigree& pedigree, const std::vector<double>& mendelian,
                                   const std::vector<std::uint32_t>& members) {
    const auto n = static_cast<Eigen::Index>(pedigree.size());
    const auto m = static_cast<Eigen::Index>(members.size());
    Eigen::MatrixXd block(m, m);
    constexpr Eigen::Index width = 64;
    // Row-major so one individual's columns sit together while the pedigree is swept.
    Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> work;
    for (Eigen::Index first = 0; first < m; first += width) {
        const Eigen::Index cols = std::min(width, m - first);
        work.setZero(n, cols);
        for (Eigen::Index c = 0; c < cols; ++c) work(members[first + c], c) = 1.0;
        // w = Tᵀ v: offspring (later positions) pass half their total to each parent.
        for (Eigen::Index i = n - 1; i >= 0; --i) {
            for (const std::int32_t p : pedigree.parents[i])
                if (p != unknown_parent) work.row(p) += 0.5 * work.row(i);
        }
        // z = D w, then x = T z: each individual adds half of each parent's total.
        for (Eigen::Index i = 0; i < n; ++i) {
            work.row(i) *= mendelian[i];
            for (const std::int32_t p : pedigree.parents[i])
                if (p != unknown_parent) work.row(i) += 0.5 * work.row(p);
        }
        for (Eigen::Index r = 0; r < m; ++r) block.block(r, first, 1, cols) = work.row(members[r]);
    }
    return block;
}

}  // namespace tandura::train
