// Each progeny kernel against an independent computation: the exact genotype frequencies of two loci in a
// cross of two inbred lines, carried through the F1's meiosis and then selfing generation by generation, from
// which the covariance of the two loci's allele counts among the progeny is read off directly. Then the
// programme's setting as the bundle carries it, through to the engine's progeny variances.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "bundle/bundle.hpp"
#include "model/linkage.hpp"
#include "test_bundle.hpp"

namespace tandura::test {
namespace {

using namespace engine::model;
using json = nlohmann::ordered_json;

// A haplotype of two loci: bit 0 the allele at the first locus, bit 1 at the second; 1 is parent A's.
// A plant is an ordered pair of haplotypes, index 4 * first + second.
using plants = std::array<double, 16>;
using gametes = std::array<double, 4>;

gametes gametes_of(int first, int second, double r) {
    gametes out{};
    out[first] += (1.0 - r) / 2.0;
    out[second] += (1.0 - r) / 2.0;
    out[(first & 1) | (second & 2)] += r / 2.0;
    out[(second & 1) | (first & 2)] += r / 2.0;
    return out;
}

// One generation of selfing: each plant's offspring joins two of its gametes drawn independently.
plants selfed(const plants& parents, double r) {
    plants out{};
    for (int p = 0; p < 16; ++p) {
        if (parents[p] == 0.0) continue;
        const gametes g = gametes_of(p / 4, p % 4, r);
        for (int x = 0; x < 4; ++x) {
            for (int y = 0; y < 4; ++y) out[4 * x + y] += parents[p] * g[x] * g[y];
        }
    }
    return out;
}

struct moments {
    double variance_first = 0.0;  // of the first locus' count of parent A's alleles
    double covariance = 0.0;      // of the two loci's counts
};

// Counts of parent A's alleles at each locus, weighted by frequency: n = allele of one haplotype + the other.
template <typename Frequencies, typename Counts>
moments moments_of(const Frequencies& frequencies, const Counts& counts) {
    double m1 = 0.0;
    double m2 = 0.0;
    double m11 = 0.0;
    double m12 = 0.0;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        const auto [n1, n2] = counts(static_cast<int>(i));
        m1 += frequencies[i] * n1;
        m2 += frequencies[i] * n2;
        m11 += frequencies[i] * n1 * n1;
        m12 += frequencies[i] * n1 * n2;
    }
    return {m11 - m1 * m1, m12 - m1 * m2};
}

// The progeny's moments at recombination fraction r: generation k of single-seed descent (k = 0 for F∞, taken
// as 200 generations, when the heterozygosity left is 2^-199), or doubled haploids of the F1's gametes.
moments dense_moments(progeny_kernel kernel, std::uint8_t generation, double r) {
    plants f1{};
    f1[4 * 3 + 0] = 1.0;  // parent A's haplotype with parent B's
    if (kernel == progeny_kernel::doubled_haploid) {
        const gametes g = gametes_of(3, 0, r);
        return moments_of(g, [](int h) {
            return std::array<double, 2>{2.0 * (h & 1), 2.0 * ((h >> 1) & 1)};
        });
    }
    const int selfings = generation == fully_inbred ? 200 : generation - 1;
    plants at = f1;
    for (int s = 0; s < selfings; ++s) at = selfed(at, r);
    return moments_of(at, [](int p) {
        const int first = p / 4;
        const int second = p % 4;
        return std::array<double, 2>{static_cast<double>((first & 1) + (second & 1)),
                                     static_cast<double>(((first >> 1) & 1) + ((second >> 1) & 1))};
    });
}

TEST(progeny_kernel, each_kernel_is_the_covariance_of_allele_counts_among_the_selected_progeny) {
    const std::vector<std::pair<progeny_kernel, std::uint8_t>> kinds{
        {progeny_kernel::doubled_haploid, fully_inbred}, {progeny_kernel::recombinant_inbred, fully_inbred},
        {progeny_kernel::recombinant_inbred, 2},         {progeny_kernel::recombinant_inbred, 4},
        {progeny_kernel::recombinant_inbred, 6},
    };
    for (const auto& [kernel, generation] : kinds) {
        for (double cm : {0.0, 0.3, 2.0, 10.0, 35.0, 80.0, 250.0}) {
            SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(kernel)) + ", generation " +
                         std::to_string(generation) + ", " + std::to_string(cm) + " cM");
            const double morgans = cm / 100.0;
            const double r = (1.0 - std::exp(-2.0 * morgans)) / 2.0;  // Haldane
            const moments want = dense_moments(kernel, generation, r);

            // The engine's kernel on a map of just these two markers: a unit effect on each, parents that
            // differ at both, so a_j = ±1 and the variance is K(0) (one marker) or 2 K(0) + 2 K(d) (both).
            const marker_map map{kernel, {1, 1}, {20.0, 20.0 + cm}, generation};
            auto built = linkage_kernel::build(map);
            ASSERT_TRUE(built) << built.failure().message;
            const double one = built.value().quadratic_form(std::vector<double>{1.0, 0.0});
            const double both = built.value().quadratic_form(std::vector<double>{1.0, 1.0});
            EXPECT_NEAR(one, want.variance_first, 1e-12);
            EXPECT_NEAR((both - 2.0 * one) / 2.0, want.covariance, 1e-12);
            EXPECT_NEAR(linkage_kernel::exact(kernel, morgans, generation), want.covariance, 1e-12);
        }
    }
}

// The partly heterozygous plants of an early generation segregate less than the lines they lead to, and
// the kernels approach F∞'s generation by generation.
TEST(progeny_kernel, earlier_generations_carry_less_of_the_inbred_spread) {
    for (double morgans : {0.0, 0.05, 0.4}) {
        double previous = 0.0;
        for (std::uint8_t generation : {std::uint8_t{2}, std::uint8_t{4}, std::uint8_t{6}}) {
            const double k = linkage_kernel::exact(progeny_kernel::recombinant_inbred, morgans, generation);
            EXPECT_GT(k, previous);
            previous = k;
        }
        EXPECT_LT(previous, linkage_kernel::exact(progeny_kernel::recombinant_inbred, morgans, fully_inbred));
    }
    // F2 at one locus: counts 0, 1, 2 with frequencies 1/4, 1/2, 1/4, variance 1/2.
    EXPECT_DOUBLE_EQ(linkage_kernel::exact(progeny_kernel::recombinant_inbred, 0.0, 2), 0.5);
}

json metadata_of(bundle_files& files) {
    return json::parse(file_named(files, "metadata.json"));
}

TEST(progeny_setting, travels_in_the_metadata_and_sets_the_engines_kernel) {
    const std::vector<std::tuple<progeny_kernel, std::uint8_t, json>> settings{
        {progeny_kernel::recombinant_inbred, fully_inbred, nullptr},
        {progeny_kernel::recombinant_inbred, 2, {{"type", "ril"}, {"generation", "2"}}},
        {progeny_kernel::recombinant_inbred, 6, {{"type", "ril"}, {"generation", "6"}}},
        {progeny_kernel::doubled_haploid, fully_inbred, {{"type", "dh"}}},
    };
    for (const auto& [kernel, generation, member] : settings) {
        SCOPED_TRACE(member.dump());
        engine::bundle::contents contents = synthetic_bundle_contents();
        contents.map.kernel = kernel;
        contents.map.generation = generation;
        bundle_files files = engine::bundle::encode(contents);
        const json metadata = metadata_of(files);
        // Recombinant inbred lines at F∞ write nothing, so such a bundle reads as before the setting.
        EXPECT_EQ(metadata.contains("progeny"), !member.is_null());
        if (!member.is_null()) {
            EXPECT_EQ(metadata.at("progeny"), member);
        }
        auto decoded = engine::bundle::decode(file_views(files));
        ASSERT_TRUE(decoded) << decoded.failure().message;
        EXPECT_EQ(decoded.value().map.kernel, kernel);
        EXPECT_EQ(decoded.value().map.generation, generation);

        // The engine's progeny variance of a pair is the double sum over its markers with this kernel.
        auto model = engine::bundle::build_model(std::move(decoded).value());
        ASSERT_TRUE(model) << model.failure().message;
        const prediction_model& m = model.value();
        const std::uint32_t a = m.find("L01");
        const std::uint32_t b = m.find("L02");
        const std::span<const double> effects = m.marker_effects(0);
        std::vector<double> half(effects.size());
        const auto dosage = [&](std::uint32_t line, std::size_t j) {
            return (m.packed_row(m.genotype_row(line))[j / 4] >> (2 * (j % 4))) & 3;
        };
        for (std::size_t j = 0; j < half.size(); ++j)
            half[j] = 0.5 * effects[j] * (dosage(a, j) - dosage(b, j));
        double variance = 0.0;
        for (std::size_t j = 0; j < half.size(); ++j) {
            for (std::size_t k = 0; k < half.size(); ++k) {
                if (contents.map.chromosomes[j] != contents.map.chromosomes[k]) continue;
                const double d =
                    std::abs(contents.map.positions_cm[j] - contents.map.positions_cm[k]) / 100.0;
                variance += half[j] * half[k] * linkage_kernel::exact(kernel, d, generation);
            }
        }
        variance *= m.scale(std::size_t{0}).spread_scale;
        EXPECT_NEAR(m.progeny_variance(0, a, b), variance, 1e-9 * variance);
    }
}

TEST(progeny_setting, a_setting_the_map_contradicts_or_that_names_no_known_progeny_is_refused) {
    const std::vector<std::pair<const char*, json>> cases{
        {"doubled haploids over a recombinant-inbred map", {{"type", "dh"}}},
        {"an unknown type", {{"type", "f1"}, {"generation", "2"}}},
        {"an unknown generation", {{"type", "ril"}, {"generation", "3"}}},
        {"a generation as a number", {{"type", "ril"}, {"generation", 4}}},
        {"no generation", {{"type", "ril"}}},
        {"not an object", "ril"},
    };
    for (const auto& [name, member] : cases) {
        SCOPED_TRACE(name);
        bundle_files files = engine::bundle::encode(synthetic_bundle_contents());
        json metadata = metadata_of(files);
        metadata["progeny"] = member;
        file_named(files, "metadata.json") = metadata.dump(2);
        auto decoded = engine::bundle::decode(file_views(files));
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.failure().code, "BUNDLE_INVALID");
    }
}

}  // namespace
}  // namespace tandura::test
