// The tiny synthetic breeding programme used by the engine and trainer tests.
#include "synthetic_programme.hpp"

#include <cmath>
#include <cstdio>
#include <set>
#include <stdexcept>

namespace tandura::test {
namespace {

// A small deterministic generator; the tests must not depend on the standard library's distributions.
struct lcg {
    std::uint64_t state;
    double uniform() {
        // The multiplication wraps modulo 2^64, which is well defined for unsigned integers. The
        // top 53 bits divided by 2^53 give a value from 0 up to but not including 1.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11U) / 9007199254740992.0;
    }
    double normal() {
        // Box-Muller transform. `1.0 - uniform()` lies above 0 and reaches at most 1, so the
        // logarithm stays finite. Each value uses up two draws.
        return std::sqrt(-2.0 * std::log(1.0 - uniform())) * std::cos(6.283185307179586 * uniform());
    }
};

std::string founder(int i) {
    char name[8];
    std::snprintf(name, sizeof name, "L%02d", i);
    return name;
}

}  // namespace

synthetic_programme make_synthetic_programme() {
    constexpr std::size_t markers = 40;
    constexpr int founders = 24;
    synthetic_programme p;
    p.large_effect = {400.0, 3.0, -1.0, 1.5};
    const std::array<double, 4> base{8000.0, 95.0, 6.0, 3.0};
    const std::array<double, 4> minor{60.0, 0.4, 0.15, 0.2};
    // All draws come from this one generator in sequence, so adding, removing or moving a draw
    // changes the genotypes, crosses and means drawn after it.
    lcg random{20261215};

    p.inputs.simulated = true;
    tools::genotype_matrix& m = p.inputs.genotypes;
    // Two chromosomes of 20 markers, 2.5 Mb (10 cM) apart.
    for (std::size_t j = 0; j < markers; ++j) {
        m.chromosomes.push_back(j < markers / 2 ? 1 : 2);
        m.positions.push_back(static_cast<std::uint32_t>(2'500'000 * (j % (markers / 2) + 1)));
    }
    std::vector<std::array<double, markers>> minor_effects(4);
    for (auto& effects : minor_effects) {
        for (double& e : effects) e = random.normal();
    }

    // Keeps three lists in step: one id, one row appended to the flat dosage matrix, and one
    // registry entry marked as genotyped.
    auto add_genotyped = [&](const std::string& id, const std::vector<std::uint8_t>& row) {
        m.line_ids.push_back(id);
        m.dosages.insert(m.dosages.end(), row.begin(), row.end());
        p.inputs.lines.push_back({id, true});
    };
    std::vector<std::vector<std::uint8_t>> rows;
    for (int i = 1; i <= founders; ++i) {
        std::vector<std::uint8_t> row(markers);
        for (std::size_t j = 0; j < markers; ++j) row[j] = random.uniform() < 0.5 ? 0 : 2;
        // Row 21 is L22. The draws for L23 are made and then dropped; copying before the values
        // are computed gives both lines the same true values.
        if (i == 23) row = rows[21];  // L23 copies L22
        rows.push_back(row);
        add_genotyped(founder(i), row);
        std::array<double, 4> value{};
        for (std::size_t t = 0; t < 4; ++t) {
            // Founder dosages are 0 or 2, so the factor is -1 or 1: for GY, marker 0 gives 7600 or
            // 8400 before the small effects are added.
            value[t] = base[t] + p.large_effect[t] * (row[t] - 1.0);
            for (std::size_t j = 4; j < markers; ++j)
                value[t] += minor[t] * minor_effects[t][j] * (row[j] - 1.0) / 6.0;
        }
        p.true_values.push_back(value);
    }
    // G99 has dosage 1 at each marker and gets no true value, so `true_values[i - 1]` still
    // belongs to founder i.
    std::vector<std::uint8_t> spare(markers, 1);
    add_genotyped("G99", spare);
    for (const char* id : {"N01", "N02", "N03"}) p.inputs.lines.push_back({id, false});

    // Crosses: L24 only with descendants lacking LB; every other pair drawn at random, no repeats.
    std::set<std::pair<int, int>> chosen;
    while (chosen.size() < 64) {
        // The draw gives 1 to 23, so L24 cannot come up here. Sorting the pair makes (5, 2) and
        // (2, 5) the same entry, which the set keeps once.
        const int a = 1 + static_cast<int>(random.uniform() * 23);
        const int b = 1 + static_cast<int>(random.uniform() * 23);
        if (a != b) chosen.emplace(std::min(a, b), std::max(a, b));
    }
    for (int a : {1, 5, 9, 13, 17, 21}) chosen.emplace(a, 24);

    int descendant = 0;
    const std::array<double, 4> noise{250.0, 1.5, 0.5, 0.4};
    for (const auto& [a, b] : chosen) {
        for (int k = 0; k < 2; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "D%03d", ++descendant);
            p.inputs.lines.push_back({name, false});
            // Alternate the parent order: the registry and the crosses are unordered.
            p.inputs.pedigree.push_back({name, founder(k == 0 ? a : b), founder(k == 0 ? b : a)});
            for (std::size_t t = 0; t < 4; ++t) {
                // L24 has the larger number in its pairs, so it is `b` here. The skip comes before
                // the noise is drawn, so the missing LB mean uses up no random numbers.
                if (b == 24 && t == 3) continue;
                const double mid = (p.true_values[a - 1][t] + p.true_values[b - 1][t]) / 2.0;
                p.inputs.means.push_back({name, t, mid + noise[t] * random.normal()});
            }
        }
    }
    p.inputs.pedigree.push_back({"N03", std::string("N01"), std::string("N02")});
    p.inputs.pedigree.push_back({"L01", std::nullopt, std::nullopt});
    return p;
}

engine::bundle::contents train_synthetic_bundle() {
    const synthetic_programme p = make_synthetic_programme();
    auto trained = train::train(p.inputs, train::training_options{});
    if (!trained) throw std::runtime_error("synthetic training failed: " + trained.failure().message);
    return std::move(trained).value().bundle;
}

}  // namespace tandura::test
