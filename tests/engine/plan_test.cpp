// Crossing plans against exhaustive search on small pools: every N-cross subset of the eligible pairs, with
// its gain and its group coancestry computed densely from the dosages, for a table of constraint settings;
// female × male pools; the infeasible settings and their reasons; and the plan's answer through the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "bundle/bundle.hpp"
#include "model/genotype_packing.hpp"
#include "model/plan_builder.hpp"
#include "model/prediction_model.hpp"
#include "model/ranking.hpp"
#include "server/engine_server.hpp"

namespace tandura::test {
namespace {

using namespace engine::model;

// dense_kinship and exhaustive use this both as the row length of the kinship matrix and as the
// number of lines behind the allele frequencies, so the fixture must hold exactly this many.
constexpr std::size_t line_total = 16;

// Keeps the dosages unpacked beside the packed genotypes given to the model, so the expected
// kinship is computed without going through the packing code.
struct fixture {
    model_inputs inputs;
    std::vector<std::vector<std::uint8_t>> dosages;
};

// 16 inbred lines on two chromosomes; lines come in families (each a parent's copy with a few markers
// changed), so kinship ranges from near 1 down to below 0, and the best-scoring lines are related.
fixture make_fixture() {
    std::mt19937_64 random(20270104);
    std::normal_distribution<double> normal(0.0, 1.0);
    fixture f;
    model_inputs& in = f.inputs;
    for (int chromosome = 1; chromosome <= 2; ++chromosome) {
        for (int k = 0; k < 30; ++k) {
            in.map.chromosomes.push_back(static_cast<std::uint8_t>(chromosome));
            // Positions restart at 0 on the second chromosome and run to 87 cM on both, in
            // ascending order within each.
            in.map.positions_cm.push_back(3.0 * k);
        }
    }
    const std::size_t markers = in.map.chromosomes.size();
    in.genotypes.marker_count = markers;
    const std::size_t row_bytes = packed_row_bytes(markers);
    in.genotypes.rows.resize(line_total * row_bytes);
    for (std::size_t i = 0; i < line_total; ++i) {
        std::vector<std::uint8_t> row(markers);
        if (i % 4 == 0) {
            for (auto& x : row) x = static_cast<std::uint8_t>(2 * (random() % 2));
        } else {
            row = f.dosages[i - i % 4];
            for (std::size_t j = 0; j < markers; ++j) {
                if (random() % 4 == 0) row[j] = static_cast<std::uint8_t>(2 * (random() % 2));
            }
        }
        const std::string id = "L" + std::to_string(i + 1);
        in.lines.push_back({id, true});
        in.genotypes.line_ids.push_back(id);
        // Must come before the row is moved into f.dosages, which leaves it without its contents.
        pack_dosages(row, {in.genotypes.rows.data() + i * row_bytes, row_bytes});
        f.dosages.push_back(std::move(row));
    }
    in.traits = trait_table::reference();
    for (std::size_t t = 0; t < 4; ++t) {
        trait_model m;
        m.has_model = true;
        m.mean = 10.0;
        m.sd = 1.0;
        m.marker_effects.resize(markers);
        for (double& b : m.marker_effects) b = 0.3 * normal(random);
        for (std::size_t i = 0; i < line_total; ++i) {
            double v = m.mean;
            // Dosages are centred on 1, so an inbred line adds the effect at dosage 2 and
            // subtracts it at dosage 0.
            for (std::size_t j = 0; j < markers; ++j) v += m.marker_effects[j] * (f.dosages[i][j] - 1.0);
            m.breeding_values.push_back(v);
        }
        in.models.push_back(std::move(m));
        in.training_parents.emplace_back(in.genotypes.line_ids);
    }
    in.historical_pairs.emplace_back("L1", "L2");
    return f;
}

// EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. The model
// is moved out of the result, not copied.
prediction_model build(const fixture& f) {
    auto built = prediction_model::build(f.inputs);
    EXPECT_TRUE(built) << built.failure().message;
    return std::move(built).value();
}

// VanRaden kinship halved, frequencies over all lines, written out term by term.
std::vector<double> dense_kinship(const fixture& f) {
    // The divisor 4 Σ p(1 − p) is twice VanRaden's 2 Σ p(1 − p), which is the halving. For one
    // marker with p = 0.5 the divisor is 1: two lines at dosage 2 give (2 − 1)(2 − 1) / 1 = 1, and
    // lines at 0 and 2 give −1. At least one marker must vary, or the divisor is zero.
    const std::size_t markers = f.dosages[0].size();
    std::vector<double> p(markers, 0.0);
    for (const auto& row : f.dosages) {
        for (std::size_t j = 0; j < markers; ++j) p[j] += row[j] / (2.0 * line_total);
    }
    double spread = 0.0;
    for (double q : p) spread += q * (1.0 - q);
    std::vector<double> k(line_total * line_total, 0.0);
    for (std::size_t a = 0; a < line_total; ++a) {
        for (std::size_t b = 0; b < line_total; ++b) {
            double sum = 0.0;
            for (std::size_t j = 0; j < markers; ++j)
                sum += (f.dosages[a][j] - 2.0 * p[j]) * (f.dosages[b][j] - 2.0 * p[j]);
            k[a * line_total + b] = sum / (4.0 * spread);
        }
    }
    return k;
}

// Two of the fixture's four traits, pulled in opposite directions. The exhaustive search and
// make_plan must score with this same list, or their gains can't be compared.
const std::vector<objective> objectives{{0, direction::maximize, 2.0}, {1, direction::minimize, 1.0}};

// The default initialisers let a table entry name just the settings it changes. Designated
// initialisers must follow declaration order, so moving a field here can stop the tables below
// from compiling.
struct plan_case {
    std::string name{};
    std::vector<std::uint32_t> pool{};  // empty: the female and male pools below
    std::vector<std::uint32_t> females{};
    std::vector<std::uint32_t> males{};
    criterion by = criterion::mean;
    std::size_t min_uses = 0;
    // 0 means no cap. The search turns it into the number of crosses, which no line can exceed
    // because a cross never pairs a line with itself.
    std::size_t max_uses = 0;
    std::optional<double> kinship_cap{};
    // The price per unit of group coancestry taken off the gain. The search ignores it when
    // coancestry_max is set.
    double weight = 0.0;
    std::optional<double> coancestry_max{};
    std::vector<line_pair> include{};
    std::vector<line_pair> exclude{};
};

// Gain and coancestry are kept apart, without the weight, so the test can compare either the gain
// alone or the weighted value. While found is false the two figures mean nothing.
struct best_plan {
    bool found = false;
    double gain = 0.0;
    double coancestry = 0.0;
};

// Every subset of N eligible pairs, judged by the case's rules.
best_plan exhaustive(const prediction_model& model, const fixture& f, const plan_case& k, std::size_t n) {
    const std::vector<double> kin = dense_kinship(f);
    std::vector<line_pair> pairs;
    // The cap is inclusive, so a pair exactly at it stays, and an excluded cross is barred in both
    // parent orders.
    const auto allowed = [&](std::uint32_t a, std::uint32_t b) {
        if (model.is_historical(a, b)) return false;
        for (const auto& [x, y] : k.exclude) {
            if ((x == a && y == b) || (x == b && y == a)) return false;
        }
        return !k.kinship_cap || kin[a * line_total + b] <= *k.kinship_cap;
    };
    if (k.pool.empty()) {
        // Pairs keep the female first. Where the pools share lines, as with 0–6 and 4–10, 4 × 5
        // and 5 × 4 both enter as separate pairs, and a line met in both pools is not crossed with
        // itself.
        for (std::uint32_t a : k.females) {
            for (std::uint32_t b : k.males) {
                if (a != b && allowed(a, b)) pairs.emplace_back(a, b);
            }
        }
    } else {
        for (std::size_t i = 0; i < k.pool.size(); ++i) {
            for (std::size_t j = i + 1; j < k.pool.size(); ++j) {
                if (allowed(k.pool[i], k.pool[j])) pairs.emplace_back(k.pool[i], k.pool[j]);
            }
        }
    }
    rank_options options;
    options.by = k.by;
    // The search reads rows.best[c] as the score of pairs[c], so the description has to keep the
    // order of the pairs it was given.
    const ranking rows = describe_pairs(model, pairs, objectives, options);
    // The union of both pools with repeats removed. The use limits are checked against this list
    // and not against the lines found in pairs, so a line with no eligible cross still fails a
    // minimum of 1.
    std::vector<std::uint32_t> lines = k.pool.empty() ? k.females : k.pool;
    if (k.pool.empty()) lines.insert(lines.end(), k.males.begin(), k.males.end());
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    const std::size_t max_uses = k.max_uses == 0 ? n : k.max_uses;

    best_plan best;
    double best_value = 0.0;
    std::vector<std::size_t> chosen;
    // Builds subsets in ascending order of pair position, so each is judged once, whatever order
    // its crosses could be written in. Twelve pool lines less the historical cross leave 65 pairs,
    // or 677,040 subsets of four, which is why the pools and n must stay small. With fewer than n
    // pairs nothing is judged and found stays false. It is a std::function so that the lambda can
    // call itself by name.
    const std::function<void(std::size_t)> visit = [&](std::size_t from) {
        if (chosen.size() == n) {
            std::map<std::uint32_t, std::size_t> uses;
            double gain = 0.0;
            for (std::size_t c : chosen) {
                ++uses[pairs[c].first];
                ++uses[pairs[c].second];
                gain += rows.best[c].score / static_cast<double>(n);
            }
            for (std::uint32_t line : lines) {
                // Reading uses[line] adds a zero entry for an unused line. That is harmless in the
                // coancestry sum below, where its terms are multiplied by 0.
                if (uses[line] < k.min_uses || uses[line] > max_uses) return;
            }
            for (const line_pair& wanted : k.include) {
                const bool in = std::any_of(chosen.begin(), chosen.end(), [&](std::size_t c) {
                    return pairs[c] == wanted || pairs[c] == line_pair{wanted.second, wanted.first};
                });
                if (!in) return;
            }
            // This is cᵀKc with c = uses / (2n), so the contributions sum to 1. In a plan of four
            // crosses, a line used twice contributes 2 / 8 = 0.25. The sum covers both orders of
            // two lines and each line with itself, so repeated use of one parent raises it even
            // among unrelated lines.
            double f_value = 0.0;
            for (const auto& [x, ux] : uses) {
                for (const auto& [y, uy] : uses)
                    f_value += static_cast<double>(ux * uy) * kin[x * line_total + y] /
                               (4.0 * static_cast<double>(n * n));
            }
            if (k.coancestry_max && f_value > *k.coancestry_max) return;
            // A target acts as a limit and not as a price: once under it, plans are ranked by gain
            // alone.
            const double value = k.coancestry_max ? gain : gain - k.weight * f_value;
            // Strictly greater, so the first of several equal plans is kept. The tests therefore
            // compare values and not the chosen crosses.
            if (!best.found || value > best_value) {
                best = {true, gain, f_value};
                best_value = value;
            }
            return;
        }
        for (std::size_t c = from; c < pairs.size(); ++c) {
            chosen.push_back(c);
            visit(c + 1);
            // Undoes the push, so the next candidate starts from the same partial subset.
            chosen.pop_back();
        }
    };
    visit(0);
    return best;
}

// An empty pool selects the two-pool form, the same rule the exhaustive search goes by, so both
// read a case alike.
plan_lines lines_of(const plan_case& k) {
    plan_lines lines;
    lines.pool = k.pool;
    lines.female_pool = k.females;
    lines.male_pool = k.males;
    lines.two_pools = k.pool.empty();
    lines.include = k.include;
    lines.exclude = k.exclude;
    return lines;
}

// max_uses goes through as written, so a 0 reaches the planner as 0 and its own reading of "no
// cap" is tested as well.
plan_options options_of(const plan_case& k, std::size_t n) {
    plan_options o;
    o.by = k.by;
    o.crosses = n;
    o.min_uses = k.min_uses;
    o.max_uses = k.max_uses;
    o.max_pair_kinship = k.kinship_cap;
    o.coancestry_weight = k.weight;
    o.coancestry_max = k.coancestry_max;
    o.frontier_points = 3;
    return o;
}

std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t count) {
    std::vector<std::uint32_t> out(count);
    for (std::uint32_t i = 0; i < count; ++i) out[i] = first + i;
    return out;
}

TEST(crossing_plan, equals_exhaustive_search_on_small_pools) {
    const fixture f = make_fixture();
    const prediction_model model = build(f);
    const std::vector<std::uint32_t> twelve = range(0, 12);
    const auto usefulness = criterion::usefulness;
    // Each entry turns on a different rule or mix of rules. In the 8-line case, four crosses
    // supply exactly the eight uses its minimum demands, so just the perfect matchings without the
    // historical cross 0 × 1 qualify: 105 − 15 = 90 of them.
    const std::vector<plan_case> cases{
        {.name = "gain only", .pool = twelve},
        {.name = "each parent once", .pool = twelve, .max_uses = 1},
        {.name = "usefulness, two uses, a weight",
         .pool = twelve,
         .by = usefulness,
         .max_uses = 2,
         .weight = 20.0},
        {.name = "a heavy weight", .pool = twelve, .weight = 500.0},
        {.name = "a coancestry target", .pool = twelve, .max_uses = 2, .coancestry_max = 0.12},
        {.name = "a kinship cap", .pool = twelve, .max_uses = 2, .kinship_cap = 0.2},
        {.name = "required and excluded crosses",
         .pool = twelve,
         .max_uses = 2,
         .weight = 5.0,
         .include = {{9, 10}},
         .exclude = {{0, 3}, {1, 3}}},
        {.name = "every line once (8 lines)", .pool = range(0, 8), .min_uses = 1, .max_uses = 1},
        {.name = "female × male",
         .females = range(0, 6),
         .males = range(6, 6),
         .max_uses = 2,
         .weight = 10.0},
        {.name = "female × male sharing lines",
         .females = range(0, 7),
         .males = range(4, 7),
         .by = usefulness,
         .max_uses = 2,
         .kinship_cap = 0.5},
    };
    constexpr std::size_t n = 4;
    for (const plan_case& k : cases) {
        SCOPED_TRACE(k.name);
        const best_plan want = exhaustive(model, f, k, n);
        // Guards the table itself: a case that no subset satisfies would leave nothing to compare
        // with.
        ASSERT_TRUE(want.found);
        const result<plan_outcome> got = make_plan(model, lines_of(k), objectives, options_of(k, n));
        ASSERT_TRUE(got) << got.failure().message;
        const crossing_plan& plan = got.value().plan;
        ASSERT_EQ(plan.crosses.size(), n);
        EXPECT_TRUE(plan.exact);
        // Under a target the gain is what is maximised, and tied plans may differ in coancestry
        // below the limit. With a weight, tied plans may split the value differently between gain
        // and coancestry, so only the combined value is compared.
        if (k.coancestry_max) {
            EXPECT_NEAR(plan.gain, want.gain, 1e-9);
            EXPECT_LE(plan.coancestry, *k.coancestry_max + 1e-12);
        } else {
            EXPECT_NEAR(plan.gain - k.weight * plan.coancestry, want.gain - k.weight * want.coancestry, 1e-9);
        }
        // An exact plan must close its gap. The bound is held against the gain itself, even in
        // cases with a weight.
        EXPECT_NEAR(plan.bound, plan.gain, 1e-9);
        // The plan's own figures agree with its crosses.
        std::map<std::uint32_t, std::size_t> uses;
        for (const plan_cross& c : plan.crosses) {
            ++uses[c.row.a];
            ++uses[c.row.b];
            if (k.kinship_cap) {
                EXPECT_LE(c.pair_kinship, *k.kinship_cap);
            }
            for (const auto& [a, b] : k.exclude)
                EXPECT_FALSE((c.row.a == a && c.row.b == b) || (c.row.a == b && c.row.b == a));
            if (!k.pool.empty()) continue;
            // With two pools the parent order carries meaning: a must be the female and b the
            // male.
            EXPECT_TRUE(std::count(k.females.begin(), k.females.end(), c.row.a) == 1);
            EXPECT_TRUE(std::count(k.males.begin(), k.males.end(), c.row.b) == 1);
        }
        EXPECT_EQ(plan.distinct_parents, uses.size());
        for (const line_pair& wanted : k.include) {
            EXPECT_TRUE(std::any_of(plan.crosses.begin(), plan.crosses.end(), [&](const plan_cross& c) {
                const line_pair got{c.row.a, c.row.b};
                // A required cross may come back with its parents swapped, but it must carry the
                // included mark.
                return c.included && (got == wanted || got == line_pair{wanted.second, wanted.first});
            }));
        }
    }
}

TEST(crossing_plan, frontier_runs_from_gain_to_diversity) {
    const fixture f = make_fixture();
    const prediction_model model = build(f);
    const plan_case k{.name = "frontier", .pool = range(0, 16)};
    plan_options o = options_of(k, 5);
    o.frontier_points = 6;
    const result<plan_outcome> got = make_plan(model, lines_of(k), objectives, o);
    ASSERT_TRUE(got) << got.failure().message;
    const std::vector<crossing_plan>& frontier = got.value().frontier;
    // Fatal, because the checks below index into the frontier.
    ASSERT_EQ(frontier.size(), 6U);
    EXPECT_EQ(frontier[0].coancestry_weight, 0.0);
    for (std::size_t p = 1; p < frontier.size(); ++p) {
        EXPECT_GT(frontier[p].coancestry_weight, frontier[p - 1].coancestry_weight);
        // Optimal plans: a higher weight never buys more gain, nor more coancestry.
        EXPECT_LE(frontier[p].gain, frontier[p - 1].gain + 1e-9);
        // Why this must hold: let plan 1 be best at weight w1 and plan 2 at a higher w2. Adding
        // the two statements that each is at least as good as the other at its own weight gives
        // (w2 − w1)(f1 − f2) ≥ 0, so f2 can't exceed f1. The argument needs truly optimal plans
        // and would not cover merely good ones.
        EXPECT_LE(frontier[p].coancestry, frontier[p - 1].coancestry + 1e-9);
    }
    // The step checks above would also accept a frontier that never moves. This one demands a real
    // fall from end to end.
    EXPECT_LT(frontier.back().coancestry, frontier.front().coancestry);
    for (const crossing_plan& plan : frontier) EXPECT_GE(plan.bound, plan.gain);
}

TEST(crossing_plan, impossible_settings_say_why) {
    const fixture f = make_fixture();
    const prediction_model model = build(f);
    const std::vector<std::uint32_t> twelve = range(0, 12);
    struct impossible {
        plan_case k;
        std::size_t n;
        std::string reason;  // a part of the message
    };
    const std::vector<impossible> cases{
        {{.name = "more crosses than pairs", .pool = range(0, 3)}, 4, "only 2 crosses"},
        {{.name = "too few uses", .pool = twelve, .max_uses = 1}, 7, "14 parent uses"},
        {{.name = "too many minimum uses", .pool = twelve, .min_uses = 1}, 4, "at least 1 times"},
        {{.name = "kinship cap leaves too few", .pool = twelve, .kinship_cap = -5.0}, 4, "kinship at most"},
        {{.name = "required cross over the cap", .pool = twelve, .kinship_cap = 0.3, .include = {{4, 5}}},
         4,
         "above the cap"},
        {{.name = "required historical cross", .pool = twelve, .include = {{0, 1}}}, 4, "historical"},
        {{.name = "required cross outside the pool", .pool = twelve, .include = {{0, 14}}},
         4,
         "not a cross of two eligible lines"},
        {{.name = "coancestry target out of reach", .pool = twelve, .coancestry_max = 0.0},
         4,
         "most diverse plan found"},
        {{.name = "a small male pool", .females = range(0, 8), .males = range(8, 1), .max_uses = 3},
         4,
         "smaller pool"},
    };
    for (const impossible& c : cases) {
        SCOPED_TRACE(c.k.name);
        const result<plan_outcome> got = make_plan(model, lines_of(c.k), objectives, options_of(c.k, c.n));
        ASSERT_FALSE(got);
        EXPECT_EQ(got.failure().code, "PLAN_INFEASIBLE");
        // The code is the same for all these cases, so the message is what shows that the intended
        // rule was the one that refused.
        EXPECT_NE(got.failure().message.find(c.reason), std::string::npos) << got.failure().message;
    }
}

TEST(crossing_plan, answers_through_the_server) {
    const fixture f = make_fixture();
    engine::server::engine_server server("{}", build(f));
    // The body is spliced in after a comma and before the closing brace, so it must be one or more
    // JSON members without their own braces.
    const auto ask = [&](const std::string& body) {
        return nlohmann::json::parse(*server.answer(
            R"({"protocol_version":"1.0.0","request_id":"p","operation":"plan","objectives":{"GY":"maximize"},)" +
            body + "}"));
    };
    // Five females by four males give 20 candidates. L1 × L2 takes none away, since both are on
    // the female side. Three crosses with one use per parent make six distinct parents.
    const nlohmann::json answer =
        ask(R"("female_pool":["L1","L2","L3","L4","L5"],"male_pool":["L9","L10","L11","L12"],"crosses":3,)"
            R"("max_uses_per_parent":1,"include":[["L2","L10"]],"frontier_points":4)");
    ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    const nlohmann::json& plan = answer["result"]["plan"];
    ASSERT_EQ(plan["crosses"].size(), 3U);
    EXPECT_EQ(plan["distinct_parents"], 6);
    EXPECT_TRUE(plan["exact"].get<bool>());
    bool included = false;
    for (const auto& c : plan["crosses"]) {
        EXPECT_TRUE(c["predictions"].contains("GY"));
        // The order is checked too: L2 comes from the female pool, so it must be parent_a.
        included = included || (c["parent_a"] == "L2" && c["parent_b"] == "L10" && c["included"].get<bool>());
    }
    EXPECT_TRUE(included);
    EXPECT_EQ(answer["result"]["frontier"].size(), 4U);
    EXPECT_EQ(answer["result"]["eligible_candidate_count"], 20);

    struct refused {
        std::string body;
        std::string code;
    };
    // The first request is well formed but asks for five crosses where L1–L3 offer two, so it is
    // infeasible and not invalid. The others fail on the request itself: no cross count, both
    // kinds of pool, one pool of two, a target together with a weight, 1001 crosses, an unknown
    // line, and a cross naming one parent.
    const std::vector<refused> refusals{
        {R"("pool":["L1","L2","L3"],"crosses":5)", "PLAN_INFEASIBLE"},
        {R"("pool":["L1","L2","L3"])", "REQUEST_INVALID"},
        {R"("pool":["L1","L2","L3"],"female_pool":["L1"],"male_pool":["L2"],"crosses":1)", "REQUEST_INVALID"},
        {R"("female_pool":["L1"],"crosses":1)", "REQUEST_INVALID"},
        {R"("pool":["L1","L2","L3"],"crosses":1,"coancestry_max":0.1,"coancestry_weight":1)",
         "REQUEST_INVALID"},
        {R"("pool":["L1","L2","L3"],"crosses":1001)", "REQUEST_INVALID"},
        {R"("pool":["L1","L2","L3"],"crosses":1,"include":[["L1","nobody"]])", "PARENT_UNKNOWN"},
        {R"("pool":["L1","L2","L3"],"crosses":1,"include":[["L1"]])", "REQUEST_INVALID"},
    };
    for (const refused& r : refusals) {
        SCOPED_TRACE(r.body);
        const nlohmann::json no = ask(r.body);
        ASSERT_FALSE(no["ok"].get<bool>());
        EXPECT_EQ(no["error"]["code"], r.code) << no.dump();
    }
}

// On the sample's 1,000 genotyped lines the plans come from the swaps, not from a proof: each reports its
// bound and gap, and where diversity weighs little the gain is close to the bound.
TEST(crossing_plan, large_plans_report_their_bound_and_gap) {
    auto loaded = engine::bundle::load_bundle(TANDURA_SHIPPED_BUNDLE);
    ASSERT_TRUE(loaded) << loaded.failure().message;
    // A reference into loaded, which must therefore outlive each use of the model below.
    const prediction_model& model = loaded.value().model;
    plan_lines lines;
    for (std::uint32_t line = 0; line < model.line_count(); ++line) {
        if (model.state(line) == line_state::genotyped) lines.pool.push_back(line);
    }
    ASSERT_EQ(lines.pool.size(), 1000U);
    const std::vector<objective> four{{0, direction::maximize, 1.0},
                                      {1, direction::minimize, 1.0},
                                      {2, direction::minimize, 1.0},
                                      {3, direction::minimize, 1.0}};
    plan_options o;
    o.by = criterion::usefulness;
    o.crosses = 100;
    o.max_uses = 3;
    o.frontier_points = 4;
    const result<plan_outcome> got = make_plan(model, lines, four, o);
    ASSERT_TRUE(got) << got.failure().message;
    for (const crossing_plan& plan : got.value().frontier) {
        EXPECT_FALSE(plan.exact);
        EXPECT_GE(plan.bound, plan.gain);
        // The gap is relative to the size of the bound: a bound of 50 with a gain of 49 gives
        // 0.02, the limit used below. The absolute value keeps the sign right when the bound is
        // negative.
        EXPECT_NEAR(plan.gap, (plan.bound - plan.gain) / std::abs(plan.bound), 1e-12);
        EXPECT_NE(plan.method.find("bound"), std::string::npos);
    }
    EXPECT_LT(got.value().plan.gap, 0.02);
    // Just the first step away from pure gain is held to 2%. Later frontier points weigh diversity
    // more and may lie further below the bound.
    EXPECT_LT(got.value().frontier[1].gap, 0.02);

    // A coancestry target between the frontier's ends is met, and buys more gain than the frontier plan
    // that met it first.
    const double low = got.value().frontier.back().coancestry;
    const double high = got.value().frontier.front().coancestry;
    plan_options target = o;
    // Halfway between the two ends, the target is below what the pure-gain plan has, so it really
    // restricts, yet above what the last frontier plan has already reached.
    target.coancestry_max = 0.5 * (low + high);
    const result<plan_outcome> under = make_plan(model, lines, four, target);
    ASSERT_TRUE(under) << under.failure().message;
    EXPECT_LE(under.value().plan.coancestry, *target.coancestry_max);
    for (const crossing_plan& plan : got.value().frontier) {
        if (plan.coancestry <= *target.coancestry_max) {
            // A frontier plan at or under the target is itself a valid answer to the targeted
            // request, so the targeted plan may not gain less than it.
            EXPECT_GE(under.value().plan.gain, plan.gain - 1e-12);
        }
    }

    // Every line of a 40-line pool used once: the greedy start covers the minimums, the swaps keep them.
    plan_lines forty;
    forty.pool.assign(lines.pool.begin(), lines.pool.begin() + 40);
    plan_options once = o;
    // Twenty crosses have 40 parent uses, exactly one for each line. There is no slack, so a swap
    // that drops a line without bringing it back elsewhere breaks the minimum.
    once.crosses = 20;
    once.min_uses = 1;
    once.max_uses = 1;
    const result<plan_outcome> matched = make_plan(model, forty, four, once);
    ASSERT_TRUE(matched) << matched.failure().message;
    EXPECT_EQ(matched.value().plan.distinct_parents, 40U);
    EXPECT_FALSE(matched.value().plan.exact);
    EXPECT_GE(matched.value().plan.bound, matched.value().plan.gain);
}

}  // namespace
}  // namespace tandura::test
