// The running sums of the linkage kernel against the plain double sum over marker pairs, on random maps and
// vectors, for every kind of progeny; and the pool-wide cross products against a double-precision product.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "model/cross_products.hpp"
#include "model/linkage.hpp"

namespace tandura::test {
namespace {

using namespace engine::model;

// Each kind of progeny the programme can select among: doubled haploids, and recombinant inbred lines at F∞,
// F2, F4 and F6.
struct design {
    progeny_kernel kernel;
    std::uint8_t generation;
};
const std::vector<design> designs{{progeny_kernel::doubled_haploid, fully_inbred},
                                  {progeny_kernel::recombinant_inbred, fully_inbred},
                                  {progeny_kernel::recombinant_inbred, 2},
                                  {progeny_kernel::recombinant_inbred, 4},
                                  {progeny_kernel::recombinant_inbred, 6}};

marker_map random_map(std::mt19937_64& random, design kind) {
    marker_map map;
    map.kernel = kind.kernel;
    map.generation = kind.generation;
    std::uniform_int_distribution<int> chromosomes(1, 4);
    std::uniform_int_distribution<int> markers(1, 250);
    const int count = chromosomes(random);
    for (int c = 1; c <= count; ++c) {
        // One chromosome in a few is longer than any real one, so that its sums cross anchor sections.
        const double length =
            std::uniform_real_distribution<double>(1.0, 300.0)(random) * (c == 2 ? 6.0 : 1.0);
        std::vector<double> positions(static_cast<std::size_t>(markers(random)));
        for (double& p : positions) p = std::uniform_real_distribution<double>(0.0, length)(random);
        std::sort(positions.begin(), positions.end());
        if (positions.size() > 3) positions[2] = positions[1];  // two markers at one position
        for (double p : positions) {
            map.chromosomes.push_back(static_cast<std::uint8_t>(c));
            map.positions_cm.push_back(p);
        }
    }
    return map;
}

std::vector<double> random_vector(std::mt19937_64& random, std::size_t size) {
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> a(size);
    // The normal distribution is drawn from only for the non-zero entries, about two in three.
    for (double& v : a) v = random() % 3 == 0 ? 0.0 : normal(random);  // agreeing parents give zeros
    return a;
}

// Σ_jk a_j b_k K(d_jk) over markers of one chromosome, term by term.
double double_sum(const marker_map& map, const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (std::size_t j = 0; j < a.size(); ++j) {
        for (std::size_t k = 0; k < b.size(); ++k) {
            if (map.chromosomes[j] != map.chromosomes[k]) continue;
            const double morgans = std::abs(map.positions_cm[j] - map.positions_cm[k]) / 100.0;
            sum += a[j] * b[k] * linkage_kernel::exact(map.kernel, morgans, map.generation);
        }
    }
    return sum;
}

// (K w)_j = Σ_k K(d_jk) w_k.
std::vector<double> dense_apply(const marker_map& map, const std::vector<double>& w) {
    std::vector<double> out(w.size(), 0.0);
    for (std::size_t j = 0; j < w.size(); ++j) {
        for (std::size_t k = 0; k < w.size(); ++k) {
            if (map.chromosomes[j] != map.chromosomes[k]) continue;
            const double morgans = std::abs(map.positions_cm[j] - map.positions_cm[k]) / 100.0;
            out[j] += linkage_kernel::exact(map.kernel, morgans, map.generation) * w[k];
        }
    }
    return out;
}

TEST(linkage_kernel, running_sums_equal_the_double_sum_over_marker_pairs) {
    std::mt19937_64 random(20261215);
    for (design kind : designs) {
        for (int trial = 0; trial < 24; ++trial) {
            SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(kind.kernel)) + ", generation " +
                         std::to_string(kind.generation) + ", trial " + std::to_string(trial));
            const marker_map map = random_map(random, kind);
            auto built = linkage_kernel::build(map);
            ASSERT_TRUE(built) << built.failure().message;
            const linkage_kernel& k = built.value();
            const std::size_t m = map.chromosomes.size();

            // One vector alone, and three vectors sharing their non-zero markers (three traits of one pair).
            const std::vector<double> a = random_vector(random, m);
            const double expected = double_sum(map, a, a);
            EXPECT_NEAR(k.quadratic_form(a), expected, 1e-9 * std::abs(expected));

            sparse_markers shared;
            shared.width = 3;
            std::vector<std::vector<double>> dense(3, std::vector<double>(m, 0.0));
            for (std::size_t j = 0; j < m; ++j) {
                if (a[j] == 0.0) continue;
                shared.index.push_back(static_cast<std::uint32_t>(j));
                for (std::size_t c = 0; c < 3; ++c) {
                    dense[c][j] = a[j] * static_cast<double>(c + 1) - static_cast<double>(c);
                    shared.value.push_back(dense[c][j]);
                }
            }
            std::vector<double> forms(3);
            k.quadratic_forms({&shared, 1}, forms);
            for (std::size_t c = 0; c < 3; ++c) {
                const double want = double_sum(map, dense[c], dense[c]);
                EXPECT_NEAR(forms[c], want, 1e-9 * std::abs(want)) << "vector " << c;
            }

            // K applied to four vectors at once, each entry against Σ_k K(d_jk) w_k.
            constexpr std::size_t lanes = linkage_kernel::apply_lanes;
            std::vector<std::vector<double>> w(lanes);
            std::vector<double> interleaved(m * lanes);
            for (std::size_t b = 0; b < lanes; ++b) {
                w[b] = random_vector(random, m);
                for (std::size_t j = 0; j < m; ++j) interleaved[j * lanes + b] = w[b][j];
            }
            std::vector<double> applied(m * lanes);
            k.apply(interleaved, applied, 0, m);
            for (std::size_t b = 0; b < lanes; ++b) {
                double scale = 0.0;
                for (double v : w[b]) scale += std::abs(v);
                const std::vector<double> want = dense_apply(map, w[b]);
                for (std::size_t j = 0; j < m; ++j)
                    EXPECT_NEAR(applied[j * lanes + b], want[j], 1e-11 * scale)
                        << "marker " << j << " lane " << b;
            }
        }
    }
}

TEST(linkage_kernel, two_markers_give_the_kernel_of_their_distance) {
    for (design kind : designs) {
        for (double cm : {0.0, 0.01, 0.5, 3.0, 17.0, 50.0, 120.0, 400.0}) {
            const marker_map map{kind.kernel, {1, 1}, {10.0, 10.0 + cm}, kind.generation};
            auto k = linkage_kernel::build(map);
            ASSERT_TRUE(k);
            // (a + b)ᵀ K (a + b) with unit a, b = 2 K(0) + 2 K(d).
            const double self = linkage_kernel::exact(kind.kernel, 0.0, kind.generation);
            const double kernel_value =
                (k.value().quadratic_form(std::vector<double>{1.0, 1.0}) - 2.0 * self) / 2.0;
            EXPECT_NEAR(kernel_value, linkage_kernel::exact(kind.kernel, cm / 100.0, kind.generation), 1e-12)
                << cm << " cM, generation " << int{kind.generation};
        }
    }
    // The closed forms themselves: 1 − 2c and (1 − 2c)/(1 + 2c) with Haldane's c = (1 − e^(−2d)) / 2.
    const double c = (1.0 - std::exp(-2.0 * 0.3)) / 2.0;
    EXPECT_DOUBLE_EQ(linkage_kernel::exact(progeny_kernel::doubled_haploid, 0.3), 1.0 - 2.0 * c);
    EXPECT_DOUBLE_EQ(linkage_kernel::exact(progeny_kernel::recombinant_inbred, 0.3),
                     (1.0 - 2.0 * c) / (1.0 + 2.0 * c));
}

TEST(linkage_kernel, refuses_maps_out_of_order_or_of_unknown_kernel_or_generation) {
    const std::vector<marker_map> bad{
        {progeny_kernel::recombinant_inbred, {1, 1}, {5.0, 4.0}},
        {progeny_kernel::recombinant_inbred, {2, 1}, {1.0, 2.0}},
        {progeny_kernel::recombinant_inbred, {1, 1}, {1.0, std::nan("")}},
        {static_cast<progeny_kernel>(7), {1}, {1.0}},
        {progeny_kernel::doubled_haploid, {1, 1}, {1.0}},
        {progeny_kernel::recombinant_inbred, {1, 1}, {1.0, 2.0}, 3},
        {progeny_kernel::recombinant_inbred, {1, 1}, {1.0, 2.0}, 1},
        {progeny_kernel::doubled_haploid, {1, 1}, {1.0, 2.0}, 4},
    };
    for (const marker_map& map : bad) EXPECT_FALSE(linkage_kernel::build(map)) << map.chromosomes.size();
}

TEST(cross_products, every_instruction_set_matches_a_double_product_on_and_above_the_diagonal) {
    std::mt19937_64 random(7);
    std::normal_distribution<float> normal(0.0F, 1.0F);
    // Sizes around the panel widths and the chunk length, and a single row.
    for (const auto& [n, depth] : {std::pair<std::size_t, std::size_t>{1, 5}, {37, 300}, {200, 700}}) {
        std::vector<std::vector<std::uint32_t>> index(n);
        std::vector<std::vector<float>> value(n);
        std::vector<float> dense(n * depth);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t k = 0; k < depth; ++k) {
                dense[i * depth + k] = normal(random);
                if (random() % 4 != 0) continue;
                index[i].push_back(static_cast<std::uint32_t>(k));
                value[i].push_back(static_cast<float>(static_cast<int>(random() % 4) - 2) / 2.0F);
            }
        }
        std::vector<sparse_row> rows(n);
        for (std::size_t i = 0; i < n; ++i) rows[i] = {index[i].data(), value[i].data(), index[i].size()};
        // Products of dosage deviations (±0.5, ±1) are exact, so fused multiply-add or not, every version
        // gives the same bits: a usefulness rank then picks the same pairs on any processor.
        std::vector<double> baseline;
        for (instruction_set isa :
             {instruction_set::baseline, instruction_set::avx2, instruction_set::avx512}) {
            if (!supported(isa)) continue;
            SCOPED_TRACE("isa " + std::to_string(static_cast<int>(isa)) + ", n " + std::to_string(n));
            std::vector<double> out(n * n, 1.0);  // the product is added to what is there
            add_upper_sparse_products(rows, dense, depth, out, isa);
            if (baseline.empty()) baseline = out;
            for (std::size_t i = 0; i < n; ++i) {
                for (std::size_t j = i; j < n; ++j) {
                    double want = 1.0;
                    double scale = 0.0;
                    for (std::size_t e = 0; e < index[i].size(); ++e) {
                        const double term = static_cast<double>(value[i][e]) * dense[j * depth + index[i][e]];
                        want += term;
                        scale += std::abs(term);
                    }
                    ASSERT_NEAR(out[i * n + j], want, 1e-6 * scale + 1e-12) << i << "," << j;
                    ASSERT_EQ(out[i * n + j], baseline[i * n + j]) << i << "," << j;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tandura::test
