// Choosing the best pairs, with and without a cap on parent uses, against the plain form: sort every pair by
// score (ties by position), then walk the whole order once.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "model/pair_selection.hpp"

namespace tandura::test {
namespace {

using engine::model::choose_pairs;
using engine::model::line_pair;

std::vector<std::uint32_t> reference_choice(const std::vector<line_pair>& pairs,
                                            const std::vector<double>& scores, std::size_t limit,
                                            std::size_t max_uses, std::size_t line_count) {
    std::vector<std::uint32_t> order(pairs.size());
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    // The order starts ascending and the comparison is strict, so a stable sort leaves equal
    // scores in position order. 0.0 and -0.0 compare equal here, so a sign bit can't move a pair.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return scores[x] > scores[y]; });
    std::vector<std::size_t> uses(line_count, 0);
    std::vector<std::uint32_t> chosen;
    for (std::uint32_t k : order) {
        if (chosen.size() == limit) break;
        const auto [a, b] = pairs[k];
        if (max_uses != 0 && (uses[a] >= max_uses || uses[b] >= max_uses)) continue;
        ++uses[a];
        ++uses[b];
        chosen.push_back(k);
    }
    return chosen;
}

enum class layout { pool, list_with_repeats };
enum class scoring { distinct, four_levels, all_equal, signed_zeros };

// In max_uses, 0 means no cap. A limit above what the pairs or the cap allow is valid and makes
// the walk run to the end of the order.
struct selection_case {
    std::size_t lines;
    layout pairs;
    scoring scores;
    std::size_t max_uses;
    std::size_t limit;
};

// A pool of n lines gives n(n − 1)/2 pairs, so 400 lines give 79,800 and 0 or 1 line gives none. A
// list needs at least two lines, since it must be able to move b off a.
std::vector<line_pair> make_pairs(const selection_case& c, std::mt19937_64& random) {
    std::vector<line_pair> pairs;
    if (c.pairs == layout::pool) {
        for (std::uint32_t a = 0; a < c.lines; ++a) {
            for (std::uint32_t b = a + 1; b < c.lines; ++b) pairs.emplace_back(a, b);
        }
        return pairs;
    }
    // A list naming a few lines far more often than the rest, some pairs twice and in either order.
    std::uniform_int_distribution<std::uint32_t> any(0, static_cast<std::uint32_t>(c.lines - 1));
    std::uniform_int_distribution<std::uint32_t> few(0, static_cast<std::uint32_t>(c.lines / 8));
    for (std::size_t k = 0; k < c.lines * 20; ++k) {
        const std::uint32_t a = k % 3 == 0 ? few(random) : any(random);
        std::uint32_t b = any(random);
        // Keeps a line from being paired with itself, wrapping at the end: with 300 lines, a = b =
        // 299 becomes the pair 299 and 0.
        if (b == a) b = (a + 1) % static_cast<std::uint32_t>(c.lines);
        pairs.emplace_back(k % 2 == 0 ? a : b, k % 2 == 0 ? b : a);
    }
    return pairs;
}

std::vector<double> make_scores(scoring kind, std::size_t count, std::mt19937_64& random) {
    std::vector<double> scores(count);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (double& s : scores) {
        switch (kind) {
            case scoring::distinct:
                s = normal(random);
                break;
            case scoring::four_levels:
                // Over 79,800 pairs each level holds about 20,000, so the tie order decides most
                // of the choice.
                s = static_cast<double>(random() % 4);
                break;
            case scoring::all_equal:
                s = 0.25;
                break;
            case scoring::signed_zeros:
                s = random() % 2 == 0 ? 0.0 : -0.0;  // equal scores, whatever their sign bit
                break;
        }
    }
    return scores;
}

TEST(pair_selection, the_partly_sorted_walk_chooses_exactly_what_the_full_sort_would) {
    // The large pools make a capped walk pass over tens of thousands of pairs, through several stretches
    // of the sorted order, with equal scores across the stretches' edges.
    const std::vector<selection_case> cases{
        {0, layout::pool, scoring::distinct, 2, 10},
        {1, layout::pool, scoring::distinct, 2, 10},
        {2, layout::pool, scoring::distinct, 1, 10},
        {12, layout::pool, scoring::distinct, 0, 5},
        {12, layout::pool, scoring::four_levels, 1, 100},
        {60, layout::pool, scoring::distinct, 0, 1000000},
        {60, layout::pool, scoring::all_equal, 2, 50},
        {400, layout::pool, scoring::distinct, 0, 500},
        {400, layout::pool, scoring::distinct, 1, 200},
        {400, layout::pool, scoring::distinct, 2, 400},
        {400, layout::pool, scoring::distinct, 3, 1000},
        {400, layout::pool, scoring::four_levels, 1, 1000},
        {400, layout::pool, scoring::four_levels, 2, 300},
        {400, layout::pool, scoring::all_equal, 1, 1000},
        {400, layout::pool, scoring::signed_zeros, 2, 1000},
        {300, layout::list_with_repeats, scoring::distinct, 1, 1000},
        {300, layout::list_with_repeats, scoring::four_levels, 2, 250},
        {300, layout::list_with_repeats, scoring::distinct, 0, 20},
    };
    // One generator runs through the whole table, so adding, removing or moving a case changes the
    // random data of those after it.
    std::mt19937_64 random(20270103);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const selection_case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ": " + std::to_string(c.lines) + " lines, cap " +
                     std::to_string(c.max_uses) + ", limit " + std::to_string(c.limit));
        const std::vector<line_pair> pairs = make_pairs(c, random);
        const std::vector<double> scores = make_scores(c.scores, pairs.size(), random);
        const std::vector<std::uint32_t> want = reference_choice(pairs, scores, c.limit, c.max_uses, c.lines);
        // Compares order as well as content: the chosen positions must come out best first.
        EXPECT_EQ(choose_pairs(pairs, scores, c.limit, c.max_uses, c.lines), want);
        // A cap of 1 on 400 lines allows at most 200 pairs, so a limit of 1000 can't end that walk
        // early.
        if (c.max_uses != 0 && c.lines >= 400) {
            EXPECT_GT(want.size(), 100U);  // the walk went deep
        }
    }
}

}  // namespace
}  // namespace tandura::test
