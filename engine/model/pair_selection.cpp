// Partial sorting of the score order, and the capped greedy walk over it.
#include "pair_selection.hpp"

#include <algorithm>

namespace tandura::engine::model {

std::vector<std::uint32_t> choose_pairs(std::span<const line_pair> pairs, std::span<const double> scores,
                                        std::size_t limit, std::size_t max_uses, std::size_t line_count) {
    std::vector<std::uint32_t> order(pairs.size());
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    // A total order (ties by position), so however the order is sorted piecewise it comes out the same.
    const auto better = [&](std::uint32_t x, std::uint32_t y) {
        if (scores[x] != scores[y]) return scores[x] > scores[y];
        return x < y;
    };
    // Moves the best `count` of order[from..] to the front of that range, sorted; returns where they end.
    const auto sort_front = [&](std::size_t from, std::size_t count) {
        const auto begin = order.begin() + static_cast<std::ptrdiff_t>(from);
        const auto middle = begin + static_cast<std::ptrdiff_t>(std::min(count, order.size() - from));
        if (middle < order.end()) std::nth_element(begin, middle, order.end(), better);
        std::sort(begin, middle, better);
        return static_cast<std::size_t>(middle - order.begin());
    };

    if (max_uses == 0) {
        order.resize(sort_front(0, limit));
        return order;
    }
    // Greedy under the cap: the next stretch of the order is sorted only when the walk reaches it. A tight
    // cap passes over most pairs, and each stretch partitions everything after it, so the stretches double:
    // a long walk partitions the rest a few times, a short one still sorts little.
    std::vector<std::uint32_t> uses(line_count, 0);
    std::vector<std::uint32_t> chosen;
    std::size_t sorted = 0;
    std::size_t stretch = std::max<std::size_t>(1024, 4 * limit);
    for (std::size_t next = 0; next < order.size() && chosen.size() < limit; ++next) {
        if (next == sorted) {
            sorted = sort_front(sorted, stretch);
            stretch = std::min(2 * stretch, order.size());
        }
        const line_pair& p = pairs[order[next]];
        if (uses[p.first] >= max_uses || uses[p.second] >= max_uses) continue;
        ++uses[p.first];
        ++uses[p.second];
        chosen.push_back(order[next]);
    }
    return chosen;
}

}  // namespace tandura::engine::model
