// Branch and bound for small plans; a greedy start and one-for-one swaps for the rest.
#include "plan_solver.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <unordered_map>

#include "flat_pair_set.hpp"

namespace tandura::engine::model {
namespace {

constexpr double infeasible_value = -1e12;
constexpr std::size_t node_limit = 400'000;

// A plan being built: uses per line, the field K c and f = cᵀKc, kept up to date cross by cross.
class plan_state {
public:
    explicit plan_state(const plan_graph& graph)
        : m_graph(&graph),
          m_n(static_cast<double>(graph.crosses)),
          m_uses(graph.lines, 0),
          m_field(graph.lines, 0.0),
          m_in(graph.edges.size(), 0) {}

    [[nodiscard]] double k(std::size_t i, std::size_t j) const {
        return m_graph->kinship[i * m_graph->lines + j];
    }
    // δᵀKδ of one cross, δ its two halves of 1 / 2N.
    [[nodiscard]] double own(std::uint32_t e) const {
        const auto [i, j] = m_graph->edges[e];
        return (k(i, i) + k(j, j) + 2.0 * k(i, j)) / (4.0 * m_n * m_n);
    }
    // f after adding e.
    [[nodiscard]] double coancestry_with(std::uint32_t e) const {
        const auto [i, j] = m_graph->edges[e];
        return m_coancestry + (m_field[i] + m_field[j]) / m_n + own(e);
    }
    [[nodiscard]] double field_sum(std::uint32_t e) const {
        const auto [i, j] = m_graph->edges[e];
        return m_field[i] + m_field[j];
    }
    [[nodiscard]] bool room_for(std::uint32_t e) const {
        const auto [i, j] = m_graph->edges[e];
        return m_in[e] == 0 && m_uses[i] < m_graph->max_uses[i] && m_uses[j] < m_graph->max_uses[j];
    }

    void add(std::uint32_t e) {
        const auto [i, j] = m_graph->edges[e];
        m_coancestry = coancestry_with(e);
        shift_field(i, j, 1.0);
        ++m_uses[i];
        ++m_uses[j];
        m_in[e] = 1;
        m_score_sum += m_graph->scores[e];
        m_chosen.push_back(e);
    }
    void remove(std::uint32_t e) {
        const auto [i, j] = m_graph->edges[e];
        shift_field(i, j, -1.0);
        m_coancestry -= (m_field[i] + m_field[j]) / m_n + own(e);
        --m_uses[i];
        --m_uses[j];
        m_in[e] = 0;
        m_score_sum -= m_graph->scores[e];
        m_chosen.erase(std::find(m_chosen.begin(), m_chosen.end(), e));
    }

    // Uses still missing to reach every line's minimum.
    [[nodiscard]] std::size_t deficit() const {
        std::size_t sum = 0;
        for (std::size_t i = 0; i < m_uses.size(); ++i)
            sum += m_graph->min_uses[i] > m_uses[i] ? m_graph->min_uses[i] - m_uses[i] : 0;
        return sum;
    }
    [[nodiscard]] bool short_of_minimum(std::uint32_t line) const {
        return m_uses[line] < m_graph->min_uses[line];
    }
    [[nodiscard]] std::size_t count() const { return m_chosen.size(); }
    [[nodiscard]] const std::vector<std::uint32_t>& chosen() const { return m_chosen; }
    [[nodiscard]] double gain() const { return m_score_sum / m_n; }
    [[nodiscard]] double score_sum() const { return m_score_sum; }
    [[nodiscard]] double coancestry() const { return m_coancestry; }
    [[nodiscard]] bool contains(std::uint32_t e) const { return m_in[e] != 0; }
    [[nodiscard]] const std::vector<double>& field() const { return m_field; }

private:
    void shift_field(std::uint32_t i, std::uint32_t j, double sign) {
        const double step = sign / (2.0 * m_n);
        const std::size_t lines = m_graph->lines;
        const double* ki = &m_graph->kinship[i * lines];
        const double* kj = &m_graph->kinship[j * lines];
        for (std::size_t x = 0; x < lines; ++x) m_field[x] += step * (ki[x] + kj[x]);
    }

    const plan_graph* m_graph;
    double m_n;
    std::vector<std::uint32_t> m_uses;
    std::vector<double> m_field;
    std::vector<std::uint8_t> m_in;
    std::vector<std::uint32_t> m_chosen;
    double m_score_sum = 0.0;
    double m_coancestry = 0.0;
};

double value_of(const plan_goal& goal, double gain, double coancestry) {
    if (goal.coancestry_max)
        return coancestry <= *goal.coancestry_max + 1e-12 ? gain : infeasible_value - coancestry;
    return gain - goal.weight * coancestry;
}

bool start_with_forced(const plan_graph& graph, plan_state& state) {
    for (std::uint32_t e : graph.forced) {
        if (!state.room_for(e)) return false;
        state.add(e);
    }
    return state.count() <= graph.crosses;
}

// Each cross's value as the plan stood when they were ranked, s_e / N − λ δᵀKδ − λ (g_i + g_j) / N, and the
// crosses in decreasing order of it. Since then the field has moved by Δg, so a cross's value now is its key
// less λ (Δg_i + Δg_j) / N, at most its key − 2λ min Δg / N: a scan in this order can stop at the first
// cross whose key cannot beat the best found.
struct ranked_edges {
    std::vector<double> key;
    std::vector<std::uint32_t> order;
    std::vector<double> field;  // g when ranked
};

ranked_edges rank_edges(const plan_graph& graph, double weight, const plan_state& state) {
    const auto n = static_cast<double>(graph.crosses);
    ranked_edges out;
    out.key.resize(graph.edges.size());
    out.order.resize(graph.edges.size());
    out.field = state.field();
    for (std::uint32_t e = 0; e < graph.edges.size(); ++e) {
        out.key[e] = graph.scores[e] / n - weight * (state.own(e) + state.field_sum(e) / n);
        out.order[e] = e;
    }
    // A total order (ties by position), so the faster unstable sort gives the stable sort's order.
    std::sort(out.order.begin(), out.order.end(), [&](std::uint32_t x, std::uint32_t y) {
        return out.key[x] != out.key[y] ? out.key[x] > out.key[y] : x < y;
    });
    return out;
}

// The value of cross e now, less the plan's `base`, from its key.
double value_from_key(const ranked_edges& ranked, const plan_graph& graph, const plan_state& state,
                      double weight, std::uint32_t e) {
    const auto [i, j] = graph.edges[e];
    const double shift = state.field()[i] - ranked.field[i] + state.field()[j] - ranked.field[j];
    return ranked.key[e] - weight * shift / static_cast<double>(graph.crosses);
}

// −2λ min Δg / N: the most the field's move since the ranking can add to any cross's value.
double field_allowance(const plan_state& state, const ranked_edges& ranked, double weight, double n) {
    double lowest = std::numeric_limits<double>::infinity();
    for (std::size_t x = 0; x < ranked.field.size(); ++x)
        lowest = std::min(lowest, state.field()[x] - ranked.field[x]);
    return ranked.field.empty() ? 0.0 : -2.0 * weight * lowest / n;
}

// The next cross of the greedy plan: the most lines short of their minimum it serves, then the most it adds
// to gain − λ f; none (false) when no cross has room.
bool next_greedy_cross(const plan_graph& graph, double weight, const ranked_edges& ranked,
                       const plan_state& state, std::uint32_t& best) {
    const auto n = static_cast<double>(graph.crosses);
    const bool covering = state.deficit() > 0;
    const double allowance = field_allowance(state, ranked, weight, n);
    int best_cover = -1;
    double best_value = -std::numeric_limits<double>::infinity();
    for (std::uint32_t e : ranked.order) {
        if (!covering && best_cover >= 0 && ranked.key[e] + allowance <= best_value) break;
        if (!state.room_for(e)) continue;
        const auto [i, j] = graph.edges[e];
        const int cover =
            covering ? (state.short_of_minimum(i) ? 1 : 0) + (state.short_of_minimum(j) ? 1 : 0) : 0;
        const double value = value_from_key(ranked, graph, state, weight, e);
        if (cover > best_cover || (cover == best_cover && value > best_value)) {
            best = e;
            best_cover = cover;
            best_value = value;
        }
    }
    return best_cover >= 0;
}

bool greedy(const plan_graph& graph, double weight, plan_state& state) {
    const ranked_edges ranked = rank_edges(graph, weight, state);
    while (state.count() < graph.crosses) {
        if (state.deficit() > 2 * (graph.crosses - state.count())) return false;
        std::uint32_t next = 0;
        if (!next_greedy_cross(graph, weight, ranked, state, next)) return false;
        state.add(next);
    }
    return state.deficit() == 0;
}

bool forced_edge(const plan_graph& graph, std::uint32_t e) {
    return std::find(graph.forced.begin(), graph.forced.end(), e) != graph.forced.end();
}

// The best cross to put in place of `out` (just removed), or `out` itself when none beats `current`. With a
// target the value is the gain while f stays under it, so the scan in score order stops the same way.
std::uint32_t best_replacement(const plan_graph& graph, const plan_goal& goal, const plan_state& state,
                               const ranked_edges& ranked, std::uint32_t out, double current) {
    const auto n = static_cast<double>(graph.crosses);
    const auto [i, j] = graph.edges[out];
    const bool need_i = state.short_of_minimum(i);
    const bool need_j = state.short_of_minimum(j);
    const bool weighted = !goal.coancestry_max;
    const double base = weighted ? state.gain() - goal.weight * state.coancestry() : state.gain();
    const double allowance = weighted ? field_allowance(state, ranked, goal.weight, n) : 0.0;
    std::uint32_t best = out;
    double best_value = current;
    for (std::uint32_t e : ranked.order) {
        if (base + ranked.key[e] + allowance <= best_value) break;
        if (e == out || !state.room_for(e)) continue;
        const auto [x, y] = graph.edges[e];
        if ((need_i && x != i && y != i) || (need_j && x != j && y != j)) continue;
        const double value =
            weighted ? base + value_from_key(ranked, graph, state, goal.weight, e)
                     : value_of(goal, (state.score_sum() + graph.scores[e]) / n, state.coancestry_with(e));
        if (value > best_value + 1e-12 * (1.0 + std::abs(best_value))) {
            best = e;
            best_value = value;
        }
    }
    return best;
}

// One-for-one swaps while one improves the plan; each pass tries every removable cross once.
void improve_by_swaps(const plan_graph& graph, const plan_goal& goal, plan_state& state) {
    const double weight = goal.coancestry_max ? 0.0 : goal.weight;
    for (int pass = 0; pass < 100; ++pass) {
        // Ranked afresh with the field as it stands: the keys then cut the scans short even at high weights.
        const ranked_edges ranked = rank_edges(graph, weight, state);
        bool improved = false;
        const std::vector<std::uint32_t> snapshot = state.chosen();
        for (std::uint32_t out : snapshot) {
            if (forced_edge(graph, out)) continue;
            const double current = value_of(goal, state.gain(), state.coancestry());
            state.remove(out);
            const std::uint32_t in = best_replacement(graph, goal, state, ranked, out, current);
            state.add(in);
            improved = improved || in != out;
        }
        if (!improved) return;
    }
}

// Where two chosen crosses a × b and c × d gain by exchanging partners (a × d and c × b, or a × c and
// b × d), makes the exchange: every parent keeps its uses, so c and f stay as they are.
class partner_exchange {
public:
    partner_exchange(const plan_graph& graph, plan_state& state) : m_graph(graph), m_state(state) {
        m_edge_of.reserve(graph.edges.size());
        for (std::uint32_t e = 0; e < graph.edges.size(); ++e)
            m_edge_of.emplace(flat_pair_set::key(graph.edges[e].first, graph.edges[e].second), e);
    }

    // True when any exchange was made.
    bool run() {
        bool changed = false;
        while (one_pass()) changed = true;
        return changed;
    }

private:
    // A candidate cross of x and y not in the plan, or −1.
    [[nodiscard]] std::int64_t free_edge(std::uint32_t x, std::uint32_t y) const {
        if (x == y) return -1;
        const auto it = m_edge_of.find(flat_pair_set::key(x, y));
        if (it == m_edge_of.end() || m_state.contains(it->second)) return -1;
        return it->second;
    }

    // Every pair of chosen crosses once; an exchange replaces the two in place and the pass goes on.
    bool one_pass() {
        std::vector<std::uint32_t> chosen = m_state.chosen();
        bool changed = false;
        for (std::size_t p = 0; p < chosen.size(); ++p) {
            if (forced_edge(m_graph, chosen[p])) continue;
            for (std::size_t q = p + 1; q < chosen.size(); ++q) {
                if (!forced_edge(m_graph, chosen[q]) && exchange(chosen[p], chosen[q])) changed = true;
            }
        }
        return changed;
    }

    // Whether crosses x and y (free edges, −1 for none) would raise the gain above `now`.
    [[nodiscard]] bool better(std::int64_t x, std::int64_t y, double now) const {
        if (x < 0 || y < 0 || x == y) return false;
        const double then =
            m_graph.scores[static_cast<std::uint32_t>(x)] + m_graph.scores[static_cast<std::uint32_t>(y)];
        return then > now + 1e-12 * (1.0 + std::abs(now));
    }

    // `first` and `second` become the crosses they were exchanged for, if they were.
    bool exchange(std::uint32_t& first, std::uint32_t& second) {
        const auto [a, b] = m_graph.edges[first];
        const auto [c, d] = m_graph.edges[second];
        const double now = m_graph.scores[first] + m_graph.scores[second];
        std::pair<std::int64_t, std::int64_t> into{free_edge(a, d), free_edge(c, b)};
        if (!better(into.first, into.second, now)) {
            into = {free_edge(a, c), free_edge(b, d)};
            if (!better(into.first, into.second, now)) return false;
        }
        m_state.remove(first);
        m_state.remove(second);
        first = static_cast<std::uint32_t>(into.first);
        second = static_cast<std::uint32_t>(into.second);
        m_state.add(first);
        m_state.add(second);
        return true;
    }

    const plan_graph& m_graph;
    plan_state& m_state;
    std::unordered_map<std::uint64_t, std::uint32_t> m_edge_of;
};

// Depth-first over the crosses in score order; a branch is cut when the tangent bound cannot beat the best.
class exact_search {
public:
    exact_search(const plan_graph& graph, const plan_goal& goal)
        : m_graph(graph), m_goal(goal), m_state(graph), m_n(static_cast<double>(graph.crosses)) {
        for (std::uint32_t e = 0; e < graph.edges.size(); ++e) {
            if (!forced_edge(graph, e)) m_order.push_back(e);
        }
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](std::uint32_t x, std::uint32_t y) { return graph.scores[x] > graph.scores[y]; });
    }

    // False when the node limit stopped it before it was done.
    bool run(plan_choice& out) {
        if (!start_with_forced(m_graph, m_state)) {
            out = {};
            return true;
        }
        visit(0, m_graph.crosses - m_state.count());
        if (m_aborted) return false;
        out = m_best;
        out.exact = true;
        return true;
    }

private:
    void visit(std::size_t from, std::size_t remaining) {
        if (m_aborted || ++m_nodes > node_limit) {
            m_aborted = true;
            return;
        }
        if (remaining == 0) {
            if (m_state.deficit() != 0) return;
            const double value = value_of(m_goal, m_state.gain(), m_state.coancestry());
            if (value <= infeasible_value / 2) return;
            if (!m_best.found || value > m_best_value) {
                m_best_value = value;
                m_best = {true, true, m_state.chosen(), m_state.gain(), m_state.coancestry()};
            }
            return;
        }
        if (m_state.deficit() > 2 * remaining) return;
        // With a target instead of a weight the gain alone is bounded (λ = 0 is a valid relaxation).
        const double weight = m_goal.coancestry_max ? 0.0 : m_goal.weight;
        m_top.clear();
        double lowest_field = std::numeric_limits<double>::infinity();
        for (std::size_t q = from; q < m_order.size(); ++q) {
            const std::uint32_t e = m_order[q];
            if (!m_state.room_for(e)) continue;
            m_top.push_back(m_graph.scores[e] / m_n - weight * m_state.field_sum(e) / m_n);
            lowest_field = std::min(lowest_field, m_state.field_sum(e) / m_n);
        }
        if (m_top.size() < remaining) return;
        std::nth_element(m_top.begin(), m_top.begin() + static_cast<std::ptrdiff_t>(remaining - 1),
                         m_top.end(), std::greater<>());
        double bound = m_state.gain() - weight * m_state.coancestry();
        for (std::size_t r = 0; r < remaining; ++r) bound += m_top[r];
        if (m_best.found && bound <= m_best_value + 1e-12 * (1.0 + std::abs(m_best_value))) return;
        if (m_goal.coancestry_max && m_state.coancestry() + static_cast<double>(remaining) * lowest_field >
                                         *m_goal.coancestry_max + 1e-12)
            return;
        for (std::size_t q = from; q < m_order.size() && !m_aborted; ++q) {
            const std::uint32_t e = m_order[q];
            if (!m_state.room_for(e)) continue;
            m_state.add(e);
            visit(q + 1, remaining - 1);
            m_state.remove(e);
        }
    }

    const plan_graph& m_graph;
    const plan_goal& m_goal;
    plan_state m_state;
    double m_n;
    std::vector<std::uint32_t> m_order;
    std::vector<double> m_top;
    plan_choice m_best;
    double m_best_value = 0.0;
    std::size_t m_nodes = 0;
    bool m_aborted = false;
};

}  // namespace

double group_coancestry(const plan_graph& graph, const std::vector<std::uint32_t>& edges) {
    const double n = 2.0 * static_cast<double>(graph.crosses);
    std::vector<double> c(graph.lines, 0.0);
    for (std::uint32_t e : edges) {
        c[graph.edges[e].first] += 1.0 / n;
        c[graph.edges[e].second] += 1.0 / n;
    }
    double f = 0.0;
    for (std::size_t i = 0; i < graph.lines; ++i) {
        if (c[i] == 0.0) continue;
        for (std::size_t j = 0; j < graph.lines; ++j) f += c[i] * graph.kinship[i * graph.lines + j] * c[j];
    }
    return f;
}

plan_choice solve_plan(const plan_graph& graph, const plan_goal& goal, const plan_choice* start) {
    if (graph.forced.size() > graph.crosses || graph.edges.size() < graph.crosses) return {};
    if (graph.edges.size() <= exact_edge_limit) {
        plan_choice exact;
        if (exact_search(graph, goal).run(exact)) return exact;
    }
    plan_state state(graph);
    bool built = false;
    if (start != nullptr && start->found) {
        for (std::uint32_t e : start->edges) state.add(e);
        built = true;
    } else {
        built =
            start_with_forced(graph, state) && greedy(graph, goal.coancestry_max ? 0.0 : goal.weight, state);
    }
    if (!built) return {};
    improve_by_swaps(graph, goal, state);
    // Swaps need a parent with a use to spare; exchanging partners needs none. Each round of one may open
    // moves for the other.
    partner_exchange exchanges(graph, state);
    for (int round = 0; round < 8 && exchanges.run(); ++round) improve_by_swaps(graph, goal, state);
    if (value_of(goal, state.gain(), state.coancestry()) <= infeasible_value / 2) return {};
    return {true, false, state.chosen(), state.gain(), state.coancestry()};
}

}  // namespace tandura::engine::model
