// The plan's candidate crosses and lines, the checks that explain an impossible plan, the frontier's
// weights, the bounds, and each plan's crosses described as rank describes pairs.
#include "plan_builder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "flat_pair_set.hpp"
#include "parallel.hpp"
#include "plan_bound.hpp"
#include "plan_kinship.hpp"
#include "plan_solver.hpp"

namespace tandura::engine::model {
namespace {

error infeasible(std::string reason) {
    return error{"PLAN_INFEASIBLE", std::move(reason)};
}

std::string number(double value) {
    std::ostringstream out;
    out.precision(3);
    out << value;
    return out.str();
}

// Distinct eligible lines in order of first listing.
std::vector<std::uint32_t> eligible_lines(const prediction_model& model,
                                          std::span<const std::uint32_t> listed,
                                          std::span<const objective> objectives) {
    std::vector<std::uint32_t> out;
    std::vector<std::uint8_t> seen(model.line_count(), 0);
    for (std::uint32_t line : listed) {
        // The test for no_line must come first, since `line` indexes `seen` right after it. Only
        // accepted lines are marked as seen, so a repeated ineligible line is simply tested and
        // refused again.
        if (line == no_line || seen[line] != 0 || !eligible_parent(model, line, objectives)) continue;
        seen[line] = 1;
        out.push_back(line);
    }
    return out;
}

// Two numberings meet here: a line's index in the model, and its position among the lines of the
// pools. `edges` and `pairs` run in parallel, and the scores computed later follow the same order,
// so one index e names a cross in all three.
struct candidate_crosses {
    std::vector<std::uint32_t> lines;     // positions → line
    std::vector<std::uint32_t> position;  // line → position, no_line when not in the pools
    std::vector<line_pair> edges;         // as positions; female (or the earlier line) first
    std::vector<line_pair> pairs;         // the same as lines
    std::size_t females = 0;              // eligible lines of each pool, when there are two
    std::size_t males = 0;
};

// The lines' positions, and the pairs that are not excluded (nor historical, when those are left out).
class cross_collector {
public:
    cross_collector(const prediction_model& model, const plan_lines& request, const plan_options& options)
        : m_model(model),
          m_options(options),
          m_two_pools(request.two_pools),
          m_excluded(request.exclude.size()) {
        m_out.position.assign(model.line_count(), no_line);
        // Exclusions naming an unknown line cannot match a cross of eligible lines, so they are
        // dropped before they reach the set.
        for (const auto& [a, b] : request.exclude) {
            if (a != no_line && b != no_line) m_excluded.insert(a, b);
        }
    }
    // A line listed in both pools keeps its first position, so its uses as female and as male
    // count against one limit. Both parents must be placed before consider() sees their cross,
    // which reads their positions.
    void place(std::span<const std::uint32_t> lines) {
        for (std::uint32_t line : lines) {
            if (m_out.position[line] != no_line) continue;
            m_out.position[line] = static_cast<std::uint32_t>(m_out.lines.size());
            m_out.lines.push_back(line);
        }
    }
    void consider(std::uint32_t a, std::uint32_t b) {
        if (a == b || m_excluded.contains(a, b)) return;
        if (m_options.exclude_historical && m_model.is_historical(a, b)) return;
        // With a single pool the i < j loop already gives each pair once, so m_seen stays empty
        // and costs nothing.
        if (m_two_pools && !m_seen.insert(a, b)) return;  // a line in both pools meets another there twice
        m_out.pairs.emplace_back(a, b);
        m_out.edges.emplace_back(m_out.position[a], m_out.position[b]);
    }
    // Moves the collected crosses out, so the collector is spent afterwards. The pool sizes stay 0
    // for a single pool, where use_limits_problem does not read them.
    candidate_crosses take(std::size_t females, std::size_t males) {
        m_out.females = females;
        m_out.males = males;
        return std::move(m_out);
    }

private:
    const prediction_model& m_model;
    const plan_options& m_options;
    bool m_two_pools;
    flat_pair_set m_excluded;
    flat_pair_set m_seen;
    candidate_crosses m_out;
};

candidate_crosses eligible_crosses(const prediction_model& model, const plan_lines& request,
                                   std::span<const objective> objectives, const plan_options& options) {
    cross_collector collect(model, request, options);
    if (request.two_pools) {
        const std::vector<std::uint32_t> females = eligible_lines(model, request.female_pool, objectives);
        const std::vector<std::uint32_t> males = eligible_lines(model, request.male_pool, objectives);
        collect.place(females);
        collect.place(males);
        for (std::uint32_t f : females) {
            for (std::uint32_t m : males) collect.consider(f, m);
        }
        return collect.take(females.size(), males.size());
    }
    const std::vector<std::uint32_t> lines = eligible_lines(model, request.pool, objectives);
    collect.place(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j) collect.consider(lines[i], lines[j]);
    }
    return collect.take(0, 0);
}

// Why N crosses cannot be made from these lines under the use limits, if a count shows it.
std::optional<std::string> use_limits_problem(const plan_lines& request, const candidate_crosses& c,
                                              const plan_options& o, std::size_t max_uses) {
    const std::size_t n = o.crosses;
    if (c.edges.size() < n) {
        return "only " + std::to_string(c.edges.size()) + " crosses of these pools are eligible (after the " +
               "excluded and historical crosses), and the plan asks for " + std::to_string(n);
    }
    // Each cross uses two parents. For 12 crosses, 10 lines used at most twice give 20 uses where
    // 24 are needed.
    if (c.lines.size() * max_uses < 2 * n) {
        return std::to_string(n) + " crosses need " + std::to_string(2 * n) + " parent uses, but " +
               std::to_string(c.lines.size()) + " eligible parents used at most " + std::to_string(max_uses) +
               " times give only " + std::to_string(c.lines.size() * max_uses);
    }
    if (request.two_pools) {
        // The total can suffice while one pool is short: 3 females and 40 males used at most twice
        // give 86 uses, plenty for 8 crosses, yet the females allow only 6.
        const std::size_t fewer = std::min(c.females, c.males);
        if (fewer * max_uses < n) {
            return "each cross needs one parent of each pool; the smaller pool's " + std::to_string(fewer) +
                   " eligible lines used at most " + std::to_string(max_uses) + " times give only " +
                   std::to_string(fewer * max_uses) + " crosses";
        }
    }
    // The opposite pressure: 30 lines used at least once need 30 uses, but 12 crosses offer only
    // 24.
    if (c.lines.size() * o.min_uses > 2 * n) {
        return "every parent is to be used at least " + std::to_string(o.min_uses) +
               " times: " + std::to_string(c.lines.size()) + " eligible parents need " +
               std::to_string(c.lines.size() * o.min_uses) + " uses, but " + std::to_string(n) +
               " crosses have " + std::to_string(2 * n);
    }
    if (o.min_uses > max_uses) return "the minimum uses per parent are above the maximum";
    return std::nullopt;
}

// Positions of the candidate lines: the best by their best cross, every line when it is a small pool, when
// each needs a minimum of uses, and the lines of required crosses.
std::vector<std::uint32_t> candidate_positions(const candidate_crosses& c, std::span<const double> scores,
                                               const plan_options& o, std::span<const line_pair> forced) {
    const std::size_t lines = c.lines.size();
    // 4N lines, but no more than 2,000 (their kinship is a dense product over the markers) unless the use
    // limits need more to fill N crosses: then twice as many as the limits need.
    const std::size_t per_line = o.max_uses == 0 ? o.crosses : o.max_uses;
    // Twice the ceiling of 2N / per_line. With N = 1000 and one use per line the limits need 2000
    // lines, so 4000 are wanted and the cap of 2000 gives way; with N = 100 and two uses it is
    // 200, and 4N = 400 decides. N must be at least 1, or per_line could be 0.
    const std::size_t needed = 2 * ((2 * o.crosses + per_line - 1) / per_line);
    const std::size_t capped = std::min<std::size_t>(4 * o.crosses, 2000);
    const std::size_t wanted = std::max({std::size_t{60}, capped, needed});
    std::vector<std::uint32_t> all(lines);
    for (std::uint32_t p = 0; p < lines; ++p) all[p] = p;
    // When a minimum of uses is set, leaving a line out would drop its minimum from the problem,
    // so the cut is skipped however large the pool is.
    if (lines <= wanted || o.min_uses > 0) return all;
    // A line without an eligible cross keeps minus infinity and sorts behind the lines that have
    // one. The stable sort leaves equal lines in position order, so the cut is repeatable.
    std::vector<double> best(lines, -std::numeric_limits<double>::infinity());
    for (std::size_t e = 0; e < c.edges.size(); ++e) {
        best[c.edges[e].first] = std::max(best[c.edges[e].first], scores[e]);
        best[c.edges[e].second] = std::max(best[c.edges[e].second], scores[e]);
    }
    std::stable_sort(all.begin(), all.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return best[x] > best[y]; });
    all.resize(wanted);
    // Required crosses may push the list past `wanted`. place_required() relies on this: it looks
    // up both parents among the candidates and indexes the kinship matrix with them.
    for (const auto& [a, b] : forced) {
        if (std::find(all.begin(), all.end(), a) == all.end()) all.push_back(a);
        if (std::find(all.begin(), all.end(), b) == all.end()) all.push_back(b);
    }
    // Back in position order, so that the candidate numbering built from this list follows
    // positions rather than scores.
    std::sort(all.begin(), all.end());
    return all;
}

// `bound_value` holds 0 as a placeholder until bound() fills it; before that it says nothing about
// the plan.
struct solved {
    plan_choice choice;
    double weight = 0.0;
    double bound_value = 0.0;  // upper bound on gain − weight · f
};

// One request's plan, step by step; each step may find the plan impossible and say why.
class plan_maker {
public:
    plan_maker(const prediction_model& model, const plan_lines& request,
               std::span<const objective> objectives, const plan_options& options)
        : m_model(model),
          m_request(request),
          m_objectives(objectives),
          m_options(options),
          m_n(options.crosses),
          m_max_uses(options.max_uses == 0 ? options.crosses : options.max_uses),
          m_kinship(model) {
        m_scoring.by = options.by;
        m_scoring.selected_fraction = options.selected_fraction;
    }

    result<plan_outcome> make() {
        // The order matters: the counts are checked before any scoring is paid for,
        // read_required() needs the positions, build_graph() needs the scores and the required
        // crosses to choose its lines, and place_required() needs the finished graph.
        m_crosses = eligible_crosses(m_model, m_request, m_objectives, m_options);
        if (const auto problem = use_limits_problem(m_request, m_crosses, m_options, m_max_uses))
            return infeasible(*problem);
        if (auto problem = read_required()) return infeasible(*problem);
        m_scores = pair_scores(m_model, m_crosses.pairs, m_objectives, m_scoring);
        build_graph();
        if (auto problem = place_required()) return infeasible(*problem);
        if (m_graph.edges.size() < m_n) {
            return infeasible("only " + std::to_string(m_graph.edges.size()) +
                              " candidate crosses have kinship at most " +
                              number(m_options.max_pair_kinship.value_or(0.0)) + "; the plan asks for " +
                              std::to_string(m_n));
        }
        if (auto problem = solve_frontier()) return infeasible(*problem);
        auto asked = solve_asked();
        if (!asked) return asked.failure();
        // These pointers reach into m_plans and `asked`, so neither may grow or move until bound()
        // has written through them. The frontier is complete by now.
        std::vector<solved*> bounded;
        for (solved& s : m_plans) bounded.push_back(&s);
        // A plan for a given weight is solved apart from the frontier and needs a bound of its
        // own. A plan improved under a coancestry target carries weight 0 and is bounded in
        // set_bound() through the frontier's plans.
        if (!m_options.coancestry_max && m_options.coancestry_weight > 0.0) bounded.push_back(&asked.value());
        bound(bounded);

        plan_outcome outcome;
        outcome.eligible_count = m_crosses.edges.size();
        outcome.plan = describe(asked.value(), true);
        // Even without a requested frontier the gain-only plan is solved, because it sets m_unit
        // and serves as a fallback or a start for the asked plan; it is just not reported.
        if (m_options.frontier_points == 0) return outcome;
        for (const solved& s : m_plans) outcome.frontier.push_back(describe(s, false));
        return outcome;
    }

private:
    [[nodiscard]] std::string limits() const {
        return m_options.max_pair_kinship ? "the limits on uses per parent and the kinship cap"
                                          : "the limits on uses per parent";
    }
    [[nodiscard]] std::string name(std::uint32_t a, std::uint32_t b) const {
        return (a == no_line ? std::string("?") : m_model.id(a)) + " × " +
               (b == no_line ? std::string("?") : m_model.id(b));
    }

    // Required crosses: in the pools, each once.
    std::optional<std::string> read_required() {
        flat_pair_set seen;
        const std::vector<std::uint32_t>& position = m_crosses.position;
        for (const auto& [a, b] : m_request.include) {
            if (a == no_line || b == no_line || position[a] == no_line || position[b] == no_line || a == b)
                return "the required cross " + name(a, b) +
                       " is not a cross of two eligible lines of the pools";
            if (seen.insert(a, b)) m_forced.emplace_back(position[a], position[b]);
        }
        if (m_forced.size() > m_n) {
            return std::to_string(m_forced.size()) + " crosses are required, more than the plan's " +
                   std::to_string(m_n);
        }
        return std::nullopt;
    }

    // The candidate lines, their kinship, and the crosses among them under the cap.
    void build_graph() {
        const std::vector<std::uint32_t> positions =
            candidate_positions(m_crosses, m_scores, m_options, m_forced);
        m_all_lines = positions.size() == m_crosses.lines.size();
        m_local.assign(m_crosses.lines.size(), no_line);
        for (std::uint32_t p : positions) {
            m_local[p] = static_cast<std::uint32_t>(m_local_lines.size());
            m_local_lines.push_back(m_crosses.lines[p]);
        }
        m_graph.crosses = m_n;
        m_graph.lines = m_local_lines.size();
        // A dense square matrix, one row per candidate line in the order of m_local_lines. It must
        // be filled, and m_graph.lines set, before kinship() is called below.
        m_graph.kinship = m_kinship.among(m_local_lines);
        m_graph.min_uses.assign(m_graph.lines, static_cast<std::uint32_t>(m_options.min_uses));
        m_graph.max_uses.assign(m_graph.lines, static_cast<std::uint32_t>(m_max_uses));
        m_barred.assign(m_crosses.edges.size(), 0);
        for (std::uint32_t e = 0; e < m_crosses.edges.size(); ++e) {
            const std::uint32_t x = m_local[m_crosses.edges[e].first];
            const std::uint32_t y = m_local[m_crosses.edges[e].second];
            if (x == no_line || y == no_line) continue;
            // Kinship equal to the cap is allowed. Only crosses between candidate lines are
            // tested, so m_barred stays 0 for the others: the bound may then count crosses that
            // break the cap, which can raise it but never makes it invalid.
            if (m_options.max_pair_kinship && kinship(x, y) > *m_options.max_pair_kinship) {
                m_barred[e] = 1;
                continue;
            }
            m_graph.edges.emplace_back(x, y);
            m_graph.scores.push_back(m_scores[e]);
            m_edge_of.push_back(e);
        }
    }

    [[nodiscard]] double kinship(std::uint32_t x, std::uint32_t y) const {
        return m_graph.kinship[x * m_graph.lines + y];
    }

    std::optional<std::string> place_required() {
        for (const auto& [a, b] : m_forced) {
            const std::uint32_t x = m_local[a];
            const std::uint32_t y = m_local[b];
            // The graph stores a two-pool cross female first and a single-pool cross earlier line
            // first, while a request may name the parents either way round, so both orders are
            // compared.
            const auto found =
                std::find_if(m_graph.edges.begin(), m_graph.edges.end(), [&](const line_pair& p) {
                    return (p.first == x && p.second == y) || (p.first == y && p.second == x);
                });
            if (found != m_graph.edges.end()) {
                m_graph.forced.push_back(static_cast<std::uint32_t>(found - m_graph.edges.begin()));
                continue;
            }
            const std::string cross = name(m_crosses.lines[a], m_crosses.lines[b]);
            // Both parents are candidates, so a missing edge was dropped either by the cap or
            // already in consider(). The cap is tested first, and a cross that fails on both
            // counts is reported with its kinship.
            if (m_options.max_pair_kinship && kinship(x, y) > *m_options.max_pair_kinship) {
                return "the required cross " + cross + " has kinship " + number(kinship(x, y)) +
                       ", above the cap " + number(*m_options.max_pair_kinship);
            }
            return "the required cross " + cross + " is excluded or a historical cross";
        }
        return std::nullopt;
    }

    solved solve(double weight, const plan_choice* start) const {
        return solved{solve_plan(m_graph, {weight, std::nullopt}, start), weight, 0.0};
    }

    // Gain only, then weights scaled so the last one puts diversity first. Along the frontier each plan
    // starts from the one before it (a weight a little lower): swaps from there end as high as from a greedy
    // start in far fewer steps.
    std::optional<std::string> solve_frontier() {
        // Weight 0 ignores coancestry, which makes this the high-gain end of the frontier and the
        // reference for scaling the other weights.
        m_plans.push_back(solve(0.0, nullptr));
        // This reference points into m_plans and would dangle once the vector grows, so it may be
        // used only before the loop below.
        const plan_choice& first = m_plans[0].choice;
        if (!first.found) return "no plan of " + std::to_string(m_n) + " crosses meets " + limits();
        // Taken from a copy, because nth_element reorders its input and m_graph.scores must stay
        // parallel to the edges. The graph has at least N crosses here, so there is a middle
        // element.
        std::vector<double> sorted = m_graph.scores;
        const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
        std::nth_element(sorted.begin(), middle, sorted.end());
        double floor_f = 0.0;  // f of equal contributions of every candidate line
        for (double k : m_graph.kinship) floor_f += k;
        floor_f /= static_cast<double>(m_graph.lines * m_graph.lines);
        // The weight at which the gain above the median cross balances the coancestry above the
        // floor. With gain 12, median 8, f = 0.30 and floor 0.10 it is 4 / 0.20 = 20. Both
        // differences are held at 1e-9 or more, so the unit stays positive and the division
        // defined.
        m_unit = std::max(first.gain - *middle, 1e-9) / std::max(first.coancestry - floor_f, 1e-9);
        const std::size_t points = m_options.frontier_points;
        for (std::size_t k = 1; k < points; ++k) {
            // Exponents run evenly from −1 to 1.5. Five points give −1, −0.17, 0.67 and 1.5 after
            // the gain-only plan, so a unit of 20 yields weights of about 2, 13.6, 93 and 632.
            // With two points the single weight is the unit itself, which also avoids dividing by
            // zero.
            const double exponent =
                points <= 2 ? 0.0 : -1.0 + 2.5 * static_cast<double>(k - 1) / static_cast<double>(points - 2);
            // solve() finishes before push_back can reallocate, so the pointer to the previous
            // plan is valid for as long as the solver reads it.
            m_plans.push_back(solve(m_unit * std::pow(10.0, exponent), &m_plans.back().choice));
        }
        return std::nullopt;
    }

    // The asked plan: a weight, or a coancestry target met by the best frontier plan and then improved.
    [[nodiscard]] result<solved> solve_asked() const {
        if (m_options.coancestry_weight > 0.0) return solve(m_options.coancestry_weight, nullptr);
        // A copy taken before bound() runs, so its own bound_value stays 0. That does no harm: its
        // weight is 0, and set_bound() reads the original in m_plans.
        if (!m_options.coancestry_max) return m_plans[0];
        const double target = *m_options.coancestry_max;
        std::optional<solved> start;
        // Of the frontier plans that meet the target, the one with the highest gain is the best
        // place to start improving.
        for (const solved& s : m_plans) {
            if (s.choice.coancestry <= target && (!start || s.choice.gain > start->choice.gain)) start = s;
        }
        double weight = m_plans.back().weight;
        for (int tries = 0; !start && tries < 3; ++tries) {
            // If the frontier holds only the gain-only plan its weight is 0, and ten times 0 would
            // stay 0; m_unit lifts it, so the tries use 10, 100 and 1000 units. Otherwise they go
            // on tenfold from the heavier of the last weight and the unit.
            weight = std::max(weight, m_unit) * 10.0;
            solved more = solve(weight, nullptr);
            if (more.choice.found && more.choice.coancestry <= target) start = std::move(more);
        }
        if (!start) {
            double lowest = m_plans[0].choice.coancestry;
            for (const solved& s : m_plans) lowest = std::min(lowest, s.choice.coancestry);
            return infeasible("the most diverse plan found has group coancestry " + number(lowest) +
                              ", above the target " + number(target) + " (with " + limits() + ")");
        }
        // Now gain alone is maximised with the target as a hard limit. If the search finds nothing
        // or ends lower, the starting plan is kept, since it already meets the target.
        plan_choice best = solve_plan(m_graph, {0.0, target}, &start->choice);
        if (!best.found || best.gain < start->choice.gain) best = start->choice;
        return solved{std::move(best), 0.0, 0.0};
    }

    // The bound on gain − λ f over every eligible cross, with the tangent at each plan's own contributions:
    // the fields of all plans in one pass over the lines, the bounds on the worker threads.
    void bound(const std::vector<solved*>& plans) const {
        std::vector<solved*> open;
        std::vector<std::vector<double>> contributions;
        for (solved* s : plans) {
            // A plan proven optimal over all eligible lines is its own bound. Optimal among a cut
            // set of candidates is not enough, because a cross outside that set could do better.
            if (s->choice.exact && m_all_lines) {
                s->bound_value = s->choice.gain - s->weight * s->choice.coancestry;
                continue;
            }
            std::vector<double> contribution(m_graph.lines, 0.0);
            for (std::uint32_t e : s->choice.edges) {
                // Each of the N crosses gives half of its 1/N share to either parent, so the
                // contributions sum to 1. With N = 10, a line in 3 crosses contributes 0.15.
                contribution[m_graph.edges[e].first] += 0.5 / static_cast<double>(m_n);
                contribution[m_graph.edges[e].second] += 0.5 / static_cast<double>(m_n);
            }
            open.push_back(s);
            contributions.push_back(std::move(contribution));
        }
        if (open.empty()) return;
        // The fields cover every line of the pools, not just the candidates, because the bound
        // weighs crosses whose parents the solver never considered.
        const std::vector<std::vector<double>> fields =
            m_kinship.weighted(m_crosses.lines, m_local_lines, contributions);
        const std::vector<std::uint32_t> caps(m_crosses.lines.size(), static_cast<std::uint32_t>(m_max_uses));
        // Each piece writes only its own plan's bound_value and otherwise reads shared data, so no
        // lock is needed. The spans in `in` refer to vectors that live until parallel_for returns.
        parallel_for(open.size(), [&](std::size_t k) {
            solved& s = *open[k];
            bound_inputs in;
            in.crosses = m_n;
            in.edges = m_crosses.edges;
            in.scores = m_scores;
            in.barred = m_barred;
            in.field = fields[k];
            in.max_uses = caps;
            in.coancestry = s.choice.coancestry;
            in.weight = s.weight;
            s.bound_value = plan_upper_bound(in, m_edge_of, s.choice.gain - s.weight * s.choice.coancestry);
        });
    }

    // The plan's crosses as rank describes pairs, highest score first, with its totals and bound.
    [[nodiscard]] crossing_plan describe(const solved& s, bool asked) const {
        crossing_plan plan;
        std::vector<line_pair> pairs;
        // `pairs`, the described rows and s.choice.edges share the index r. The sort below
        // therefore permutes a list of indices, so that a row's estimates, kinship and required
        // mark still belong to its cross.
        for (std::uint32_t e : s.choice.edges) pairs.push_back(m_crosses.pairs[m_edge_of[e]]);
        const ranking rows = describe_pairs(m_model, pairs, m_objectives, m_scoring);
        std::vector<std::size_t> order(pairs.size());
        for (std::size_t r = 0; r < order.size(); ++r) order[r] = r;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return rows.best[x].score > rows.best[y].score;
        });
        std::vector<std::size_t> uses(m_crosses.lines.size(), 0);
        double gain = 0.0;
        const std::size_t width = m_objectives.size();
        for (std::size_t r : order) {
            plan_cross cross;
            cross.row = rows.best[r];
            const auto first = rows.estimates.begin() + static_cast<std::ptrdiff_t>(r * width);
            cross.estimates.assign(first, first + static_cast<std::ptrdiff_t>(width));
            const std::uint32_t e = s.choice.edges[r];
            cross.pair_kinship = kinship(m_graph.edges[e].first, m_graph.edges[e].second);
            cross.included =
                std::find(m_graph.forced.begin(), m_graph.forced.end(), e) != m_graph.forced.end();
            gain += cross.row.score;
            ++uses[m_crosses.position[cross.row.a]];
            ++uses[m_crosses.position[cross.row.b]];
            plan.crosses.push_back(std::move(cross));
        }
        plan.gain = gain / static_cast<double>(m_n);
        // Summed afresh rather than as the search kept it up to date; cᵀKc of a positive semidefinite K is
        // never below 0, whatever the rounding.
        plan.coancestry = std::max(0.0, group_coancestry(m_graph, s.choice.edges));
        for (std::size_t p = 0; p < uses.size(); ++p) {
            if (uses[p] > 0) plan.uses.emplace_back(m_crosses.lines[p], uses[p]);
        }
        // Most used first; lines with equal uses stay in position order.
        std::stable_sort(plan.uses.begin(), plan.uses.end(),
                         [](const auto& x, const auto& y) { return x.second > y.second; });
        plan.distinct_parents = plan.uses.size();
        plan.coancestry_weight = s.weight;
        plan.exact = s.choice.exact && m_all_lines;
        set_bound(s, asked, plan);
        plan.method = method(plan.exact);
        return plan;
    }

    // Any plan with coancestry at most this one's has gain ≤ bound(λ) + λ f for every weight tried.
    void set_bound(const solved& s, bool asked, crossing_plan& plan) const {
        double bound = std::numeric_limits<double>::infinity();
        // Each weight gives a valid limit, so the lowest one holds. With a gain-only bound of
        // 12.5, and 9 at weight 20, a plan with f = 0.15 gets min(12.5, 9 + 3) = 12; at gain 11.4
        // its gap is 0.6 / 12 = 5%.
        for (const solved& t : m_plans) bound = std::min(bound, t.bound_value + t.weight * plan.coancestry);
        if (asked && s.weight > 0.0) bound = std::min(bound, s.bound_value + s.weight * plan.coancestry);
        // If a plan maximises gain − λ f, a plan with no more coancestry cannot have more gain, so
        // the bound closes onto the gain itself.
        if (plan.exact) bound = std::min(bound, plan.gain);
        // Rounding could leave the bound slightly below a gain that was actually reached; raising
        // it to the gain keeps the gap from going negative.
        plan.bound = std::max(bound, plan.gain);
        plan.gap = std::abs(plan.bound) > 1e-12 ? (plan.bound - plan.gain) / std::abs(plan.bound) : 0.0;
    }

    [[nodiscard]] std::string method(bool exact) const {
        const std::string candidates =
            m_all_lines ? "all " + std::to_string(m_graph.edges.size()) + " eligible crosses"
                        : std::to_string(m_graph.edges.size()) + " crosses among the " +
                              std::to_string(m_graph.lines) + " lines with the best crosses";
        if (exact) {
            return "exact: branch and bound over every plan of " + candidates +
                   ", cut by the coancestry's tangent bound (proven optimal)";
        }
        return "greedy start and one-for-one swaps over " + candidates +
               "; bound: Lagrangian relaxation of the use limits with the coancestry linearised at the plan, "
               "over every eligible cross (the optimum lies between gain and bound)";
    }

    const prediction_model& m_model;
    const plan_lines& m_request;
    std::span<const objective> m_objectives;
    const plan_options& m_options;
    std::size_t m_n;
    std::size_t m_max_uses;
    genomic_kinship m_kinship;
    rank_options m_scoring;
    candidate_crosses m_crosses;
    std::vector<double> m_scores;
    std::vector<line_pair> m_forced;  // as positions
    bool m_all_lines = false;
    std::vector<std::uint32_t> m_local;        // position → candidate line, or no_line
    std::vector<std::uint32_t> m_local_lines;  // candidate line → line
    plan_graph m_graph;
    std::vector<std::uint32_t> m_edge_of;  // graph edge → eligible cross
    std::vector<std::uint8_t> m_barred;    // per eligible cross: over the kinship cap
    std::vector<solved> m_plans;           // the frontier, gain only first
    // The frontier's unit of weight, set by solve_frontier() and read again by solve_asked() when
    // it has to try heavier weights.
    double m_unit = 1.0;
};

}  // namespace

result<plan_outcome> make_plan(const prediction_model& model, const plan_lines& lines,
                               std::span<const objective> objectives, const plan_options& options) {
    return plan_maker(model, lines, objectives, options).make();
}

}  // namespace tandura::engine::model
