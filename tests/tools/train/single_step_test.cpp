// The single-step pieces against dense references on small programmes: A⁻¹ from Henderson's rules for inbred
// lines, the PCG solve and the REML deviance, the recovery of a known variance ratio, and the 1-D minimiser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "pedigree_relationships.hpp"
#include "single_step.hpp"
#include "variance_estimation.hpp"

namespace tandura::test {
namespace {

using train::pedigree_entry;

// Deterministic draws that do not depend on the standard library's distributions.
class draws {
public:
    explicit draws(std::uint64_t seed) : m_state(seed) {}
    // The state advances by a fixed odd constant and the output is a mixed copy of it, so a seed
    // fixes the whole sequence and neighbouring seeds still give unlike draws.
    std::uint64_t next() {
        m_state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31U);
    }
    // Takes 53 random bits, adds one and scales by 2^-53, so the result lies in (0, 1]. Zero
    // cannot occur, which keeps the logarithm in normal() finite.
    double uniform() { return static_cast<double>((next() >> 11U) + 1) * 0x1.0p-53; }
    // Box-Muller transform: two uniform draws give one standard normal value, and the second value
    // the method could give is not kept.
    double normal() {
        return std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * std::numbers::pi * uniform());
    }
    // A draw from 0 to n - 1; n must not be zero.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

private:
    std::uint64_t m_state;
};

// A of fully inbred lines by the tabular method: a_ii = 2, a_ij = ½(a_j,s + a_j,d), an unknown parent adding
// 0.
Eigen::MatrixXd tabular_relationship(const train::ordered_pedigree& pedigree) {
    const auto n = static_cast<Eigen::Index>(pedigree.size());
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        // Needs parents placed before their offspring: for j < i, the row of every earlier
        // individual is already filled on both sides of the diagonal. With unrelated founders P1
        // and P2, their offspring F1 gets a(F1, P1) = (2 + 0) / 2 = 1.
        for (Eigen::Index j = 0; j < i; ++j) {
            double sum = 0.0;
            for (const std::int32_t parent : pedigree.parents[static_cast<std::size_t>(i)])
                if (parent != train::unknown_parent) sum += a(j, parent);
            a(i, j) = a(j, i) = sum / 2.0;
        }
        // Set without looking at the parents: full inbreeding gives 2 even where the parents are
        // unrelated.
        a(i, i) = 2.0;
    }
    return a;
}

struct pedigree_case {
    const char* name;
    std::vector<pedigree_entry> entries;
};

// A⁻¹ against the dense inverse, and a block of A (every second individual, in reverse order: the block
// keeps the members' order) against the tabular A.
void expect_sparse_forms_match_tabular(const std::vector<pedigree_entry>& entries) {
    const auto ordered = train::order_pedigree(entries);
    ASSERT_TRUE(ordered) << ordered.failure().message;
    const std::vector<double> mendelian = train::mendelian_variances(ordered.value());
    // Built from the ordered pedigree, like the sparse forms, so that row i is the same individual
    // in each matrix.
    const Eigen::MatrixXd a = tabular_relationship(ordered.value());
    const Eigen::MatrixXd sparse_inverse(train::inverse_relationship(ordered.value(), mendelian));
    // Looser than the block's limit below, because the reference here goes through a dense
    // inversion with its own rounding.
    EXPECT_LT((sparse_inverse - a.inverse()).cwiseAbs().maxCoeff(), 1e-9);

    std::vector<std::uint32_t> members;
    // The index is signed so that stepping down by two can pass zero and end the loop; an unsigned
    // one would wrap round. Five individuals give members 4, 2, 0.
    for (auto i = static_cast<std::int64_t>(ordered.value().size()) - 1; i >= 0; i -= 2)
        members.push_back(static_cast<std::uint32_t>(i));
    const auto m = static_cast<Eigen::Index>(members.size());
    Eigen::MatrixXd expected(m, m);
    for (Eigen::Index r = 0; r < m; ++r)
        for (Eigen::Index c = 0; c < m; ++c) expected(r, c) = a(members[r], members[c]);
    const Eigen::MatrixXd block = train::relationship_block(ordered.value(), mendelian, members);
    EXPECT_LT((block - expected).cwiseAbs().maxCoeff(), 1e-12);
}

// Each entry is an id and two parents, with {} for an unknown one. The cases list lines out of
// order, leave one parent out and cross relatives, which is where the inverse gains entries
// between parents and where ordering matters.
TEST(inverse_relationship, equals_the_dense_inverse_of_the_tabular_relationship_of_inbred_lines) {
    const std::vector<pedigree_case> cases{
        {"founders and unrelated crosses",
         {{"P1", {}, {}}, {"P2", {}, {}}, {"P3", {}, {}}, {"F1", "P1", "P2"}, {"F2", "P2", "P3"}}},
        {"one parent known, offspring listed before its parents",
         {{"Z", {}, "Y"}, {"Y", "X", {}}, {"X", {}, {}}, {"W", "Y", "X"}}},
        {"related parents: backcross, sibs crossed, a parent named but never listed",
         {{"S1xS2", "S1", "S2"},
          {"P1", {}, {}},
          {"P2", {}, {}},
          {"F1", "P1", "P2"},
          {"BC", "P1", "F1"},
          {"S1", "F1", "P9"},
          {"S2", "F1", "P9"},
          {"BCxS1", "BC", "S1"}}},
    };
    for (const pedigree_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_sparse_forms_match_tabular(c.entries);
    }
}

// A descends from C, C from B and B from A, while D stands apart. Which of the three is named
// depends on where the search enters the loop, so any of them will do; naming D alone would not.
TEST(order_pedigree, refuses_a_line_that_is_its_own_ancestor_and_names_it) {
    const auto ordered =
        train::order_pedigree({{"A", "C", {}}, {"B", "A", {}}, {"C", "B", {}}, {"D", {}, {}}});
    ASSERT_FALSE(ordered);
    EXPECT_EQ(ordered.failure().code, "data");
    const std::string& message = ordered.failure().message;
    EXPECT_TRUE(message.find("A is its own ancestor") != std::string::npos ||
                message.find("B is its own ancestor") != std::string::npos ||
                message.find("C is its own ancestor") != std::string::npos)
        << message;
}

// A closed programme of inbred lines: founders, then generations crossed from random pairs of the previous
// one; each line inherits each marker from one of its parents. The last lines are genotyped.
struct small_programme {
    // Genotype rows and genotyped_ids are filled together and share one order.
    std::vector<pedigree_entry> pedigree;
    tools::genotype_matrix genotypes;
    std::vector<std::string> genotyped_ids;
};

// Row i of dosages belongs to entry i of the pedigree; both grow by one for each line, so a single
// index serves as parent in either.
small_programme make_programme(std::size_t founders, std::size_t generations, std::size_t per_generation,
                               std::size_t genotyped, std::size_t markers, std::uint64_t seed) {
    draws draw(seed);
    small_programme out;
    std::vector<std::vector<std::uint8_t>> dosages;
    std::vector<std::size_t> previous;
    for (std::size_t f = 0; f < founders; ++f) {
        out.pedigree.push_back({"F" + std::to_string(f), {}, {}});
        std::vector<std::uint8_t> row(markers);
        // Founders are homozygous, 0 or 2, and so is every descendant, since markers are copied
        // from a single parent.
        for (std::uint8_t& d : row) d = draw.uniform() < 0.35 ? 2 : 0;
        dosages.push_back(std::move(row));
        previous.push_back(f);
    }
    for (std::size_t g = 0; g < generations; ++g) {
        std::vector<std::size_t> current;
        for (std::size_t k = 0; k < per_generation; ++k) {
            const std::size_t s = previous[draw.below(previous.size())];
            // Redrawn until it differs from the first parent, so the previous generation must hold
            // at least two lines or the loop would not end.
            std::size_t d = previous[draw.below(previous.size())];
            while (d == s) d = previous[draw.below(previous.size())];
            out.pedigree.push_back(
                {"G" + std::to_string(g) + "_" + std::to_string(k), out.pedigree[s].id, out.pedigree[d].id});
            std::vector<std::uint8_t> row(markers);
            // Each marker picks its parent independently, so neighbouring markers are inherited
            // without linkage.
            for (std::size_t m = 0; m < markers; ++m) row[m] = dosages[draw.uniform() < 0.5 ? s : d][m];
            dosages.push_back(std::move(row));
            current.push_back(out.pedigree.size() - 1);
        }
        // Replaced only after the generation is complete, so no line is crossed with one of its
        // own generation.
        previous = std::move(current);
    }
    out.genotypes.chromosomes.assign(markers, 1);
    for (std::size_t m = 0; m < markers; ++m)
        out.genotypes.positions.push_back(static_cast<std::uint32_t>(1000 * (m + 1)));
    // Takes the youngest lines. With 10 founders and 3 generations of 14 there are 52 lines, and
    // 20 genotyped ones are indices 32 to 51. The number genotyped must not exceed the total, or
    // the unsigned start would wrap.
    for (std::size_t i = out.pedigree.size() - genotyped; i < out.pedigree.size(); ++i) {
        out.genotyped_ids.push_back(out.pedigree[i].id);
        out.genotypes.line_ids.push_back(out.pedigree[i].id);
        out.genotypes.dosages.insert(out.genotypes.dosages.end(), dosages[i].begin(), dosages[i].end());
    }
    return out;
}

// H⁻¹ written out densely from an independent A (tabular) and the trainer's blended genomic matrix.
Eigen::MatrixXd dense_h_inverse(const train::single_step_relationships& r) {
    const Eigen::MatrixXd a = tabular_relationship(r.pedigree);
    const auto m = static_cast<Eigen::Index>(r.genotyped.size());
    // A restricted to the genotyped lines, in the order of r.genotyped; the blended matrix must
    // use that same order for the subtraction below to pair the right lines.
    Eigen::MatrixXd a22(m, m);
    for (Eigen::Index i = 0; i < m; ++i)
        for (Eigen::Index j = 0; j < m; ++j)
            a22(i, j) = a(r.genotyped[static_cast<std::size_t>(i)], r.genotyped[static_cast<std::size_t>(j)]);
    // On the genotyped block the pedigree's information is taken out and the genomic one put in;
    // the rest of A's inverse stays as it is.
    const Eigen::MatrixXd correction = r.genomic.blended.inverse() - a22.inverse();
    Eigen::MatrixXd h_inverse = a.inverse();
    for (Eigen::Index i = 0; i < m; ++i)
        for (Eigen::Index j = 0; j < m; ++j)
            h_inverse(r.genotyped[static_cast<std::size_t>(i)], r.genotyped[static_cast<std::size_t>(j)]) +=
                correction(i, j);
    return h_inverse;
}

// Data and prior are kept apart because the variance ratio multiplies only the prior: one assembly
// then serves every ratio tried.
struct dense_system {
    Eigen::MatrixXd data_part;   // [XᵀNX XᵀNZ; ZᵀNX ZᵀNZ]
    Eigen::MatrixXd prior_part;  // [0 0; 0 H⁻¹]
    Eigen::VectorXd rhs;
    double weighted_square = 0.0;
    Eigen::Index groups = 1;
    std::size_t rows = 0;
};

// Assembles the equations from explicit rows, one at a time, sharing none of the tested solver's
// shortcuts. Unknowns are ordered with the group levels first, then one effect per individual in
// pedigree order.
dense_system dense_equations(const train::single_step_relationships& r, const train::trait_records& records) {
    const auto q = static_cast<Eigen::Index>(r.pedigree.size());
    // The rows written out: one per record part, [X Z] with 1 at its group and 1 at its individual, weighted
    // by the part's observations.
    struct row_of {
        Eigen::Index group;
        Eigen::Index individual;
        double weight;
        double value;
    };
    std::vector<row_of> rows;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto k = static_cast<Eigen::Index>(records.individual[i]);
        // Records without parts all belong to group 0 and enter whole.
        if (records.parts.empty()) rows.push_back({0, k, records.weight[i], records.value[i]});
        for (std::size_t j = 0; !records.parts.empty() && j < records.parts[i].size(); ++j) {
            const train::group_part& part = records.parts[i][j];
            // The share divides the observations: a weight of 4 with a share of 0.25 puts 1
            // observation in this group and leaves 3 for the other part.
            rows.push_back({part.group, k, records.weight[i] * part.share, part.value});
        }
    }
    // Groups are numbered from 0, so the highest index plus one is the number of levels.
    Eigen::Index p = 1;
    for (const row_of& row : rows) p = std::max(p, row.group + 1);
    dense_system out{Eigen::MatrixXd::Zero(p + q, p + q),
                     Eigen::MatrixXd::Zero(p + q, p + q),
                     Eigen::VectorXd::Zero(p + q),
                     0.0,
                     p,
                     rows.size()};
    // The group levels' rows stay zero: they are fixed effects and are not shrunk.
    out.prior_part.bottomRightCorner(q, q) = dense_h_inverse(r);
    for (const row_of& row : rows) {
        Eigen::VectorXd incidence = Eigen::VectorXd::Zero(p + q);
        incidence(row.group) = 1.0;
        incidence(p + row.individual) = 1.0;
        // The incidence vector has two ones, so each row adds its weight to four cells: group with
        // group, individual with individual, and the two cross terms.
        out.data_part += row.weight * incidence * incidence.transpose();
        out.rhs += row.weight * row.value * incidence;
        // The weighted sum of squares of the values, from which solve_dense subtracts the fitted
        // part.
        out.weighted_square += row.weight * row.value * row.value;
    }
    return out;
}

// A record on every `every`-th individual, in one of `groups` contemporary groups with its own level; with
// `split`, every other record's observations are split over its group and the next one (a line tested in
// two trials), 1–3 of its 4 observations in the first, each part with its own mean.
train::trait_records random_records(const train::single_step_relationships& r, std::size_t every,
                                    std::uint32_t groups, std::uint64_t seed, bool split = false) {
    draws draw(seed);
    train::trait_records records;
    for (std::size_t i = 0; i < r.pedigree.size(); i += every) {
        const auto group = static_cast<std::uint32_t>(draw.below(groups));
        records.individual.push_back(static_cast<std::uint32_t>(i));
        const double value = 10.0 + 5.0 * group + 3.0 * draw.normal();
        // With one group, parts stays empty, which exercises the form in which records name no
        // group.
        if (groups == 1) {
            records.value.push_back(value);
            records.weight.push_back(static_cast<double>(1 + draw.below(4)));
            continue;
        }
        auto& parts = records.parts.emplace_back();
        // Splitting needs a following group, so a record drawn in the last one stays whole. The
        // test is on the individual's index: when every is 2, all indices are even and each record
        // outside the last group is split.
        if (split && i % 2 == 0 && group + 1 < groups) {
            // The first share is 0.25, 0.5 or 0.75, so both parts hold at least one of the four
            // observations.
            const double first = static_cast<double>(1 + draw.below(3)) / 4.0;
            const double next = 10.0 + 5.0 * (group + 1) + 3.0 * draw.normal();
            parts = {{group, first, value}, {group + 1, 1.0 - first, next}};
            // The record's value has to be the weighted mean of its parts: a share of 0.25 with
            // means 12 and 16 gives 3 + 12 = 15.
            records.value.push_back(first * value + (1.0 - first) * next);
            records.weight.push_back(4.0);
        } else {
            parts = {{group, 1.0, value}};
            records.value.push_back(value);
            records.weight.push_back(static_cast<double>(1 + draw.below(4)));
        }
    }
    return records;
}

struct dense_answer {
    Eigen::VectorXd solution;  // [b; u]
    double residual = 0.0;     // σ̂e²
    double deviance = 0.0;
};

// Solves the full system at one ratio, where lambda is residual over genetic variance and effects
// is the number of individuals.
dense_answer solve_dense(const dense_system& dense, double lambda, std::size_t effects) {
    const Eigen::LDLT<Eigen::MatrixXd> factor(dense.data_part + lambda * dense.prior_part);
    dense_answer out;
    out.solution = factor.solve(dense.rhs);
    // Each group level uses up one degree of freedom. 26 records in a single group leave 25; split
    // records count once per part.
    const double degrees = static_cast<double>(dense.rows) - static_cast<double>(dense.groups);
    out.residual = (dense.weighted_square - out.solution.dot(dense.rhs)) / degrees;
    // Summing logarithms of the pivots gives the log-determinant without forming the product,
    // which could overflow. It needs every pivot to be positive.
    const double log_det = factor.vectorD().array().log().sum();
    // Terms that do not depend on lambda, such as the determinant of H, are left out. They do not
    // move the minimum, but the tested function has to leave out the same ones for the values to
    // agree.
    out.deviance =
        degrees * std::log(out.residual) - static_cast<double>(effects) * std::log(lambda) + log_det;
    return out;
}

void expect_solution_matches(const train::mme_solution& solution, const Eigen::VectorXd& expected,
                             Eigen::Index groups) {
    EXPECT_TRUE(solution.converged);
    // Sizes first, since the loop indexes level up to groups.
    ASSERT_EQ(solution.level.size(), static_cast<std::size_t>(groups));
    // Levels are far from zero, so their tolerance is relative. Individual effects scatter around
    // zero and are held to an absolute one.
    for (Eigen::Index g = 0; g < groups; ++g)
        EXPECT_NEAR(solution.level[static_cast<std::size_t>(g)], expected(g), 1e-6 * std::abs(expected(g)));
    EXPECT_LT((solution.u - expected.tail(expected.size() - groups)).cwiseAbs().maxCoeff(), 1e-6);
}

// Crosses five record patterns with four variance ratios on one pedigree of 52 lines, 20 of them
// genotyped.
TEST(mixed_model_equations, pcg_and_reml_deviance_agree_with_dense_linear_algebra) {
    const small_programme programme = make_programme(10, 3, 14, 20, 80, 7);
    const auto relationships =
        train::build_relationships(programme.pedigree, programme.genotypes, programme.genotyped_ids);
    ASSERT_TRUE(relationships) << relationships.failure().message;
    const std::size_t q = relationships.value().pedigree.size();
    // The deviance splits C into the ungenotyped block and its Schur complement: every record pattern
    // must give the log-determinant of the whole.
    struct records_case {
        const char* name;
        std::size_t every;
        std::uint32_t groups;
        bool split;
    };
    for (const records_case& c :
         {records_case{"every other line, one group", 2, 1, false},
          records_case{"every line, three groups", 1, 3, false},
          records_case{"every third line, two groups", 3, 2, false},
          records_case{"every line, four groups, means split over two", 1, 4, true},
          records_case{"every other line, three groups, means split over two", 2, 3, true}}) {
        SCOPED_TRACE(c.name);
        const train::trait_records records =
            random_records(relationships.value(), c.every, c.groups, 11, c.split);
        // One object serves all four ratios. They are not in ascending order, 0.3 coming after 20,
        // so anything wrongly kept from an earlier ratio would show up as a mismatch.
        const train::mixed_model_equations equations(relationships.value(), records);
        const dense_system dense = dense_equations(relationships.value(), records);
        for (const double lambda : {0.05, 1.0, 20.0, 0.3}) {
            SCOPED_TRACE(lambda);
            const dense_answer expected = solve_dense(dense, lambda, q);
            expect_solution_matches(equations.solve(lambda), expected.solution, dense.groups);
            const auto deviance = equations.reml_deviance(lambda);
            // Far tighter than the solution's 1e-6, so the variance and the deviance have to be
            // accurate beyond what is asked of the iterative solve.
            EXPECT_NEAR(deviance.residual_variance, expected.residual, 1e-9 * expected.residual);
            EXPECT_NEAR(deviance.deviance, expected.deviance, 1e-8 * std::abs(expected.deviance));
        }
    }
}

// Records drawn with u ~ N(0, H σu²) (`root` the Cholesky factor of H): the model's own prior, so REML is
// estimating what it assumes. Every line has a record, a mean of 1–4 observations, in one of three
// contemporary groups whose levels lie far apart: left in the residual they would swamp the ratio.
void expect_recovered(const train::single_step_relationships& relationships,
                      const Eigen::LLT<Eigen::MatrixXd>& root, double lambda) {
    // The ratio sets the seed, 500 for 0.5 and 4000 for 4, so each has its own repeatable data.
    draws draw(static_cast<std::uint64_t>(lambda * 1000.0));
    Eigen::VectorXd z(static_cast<Eigen::Index>(relationships.pedigree.size()));
    for (Eigen::Index i = 0; i < z.size(); ++i) z(i) = draw.normal();
    const double genetic_variance = 1.5;
    // If L is the Cholesky factor of H and z is independent standard normal, L z has covariance H,
    // and the root of 1.5 scales it to the genetic variance.
    const Eigen::VectorXd u = std::sqrt(genetic_variance) * Eigen::VectorXd(root.matrixL() * z);
    train::trait_records records;
    for (std::size_t i = 0; i < relationships.pedigree.size(); ++i) {
        const auto weight = static_cast<double>(1 + draw.below(4));
        // A mean of several observations has its residual variance divided by their number: with
        // lambda 4 and weight 4 it is 4 × 1.5 / 4 = 1.5.
        const double noise = std::sqrt(lambda * genetic_variance / weight) * draw.normal();
        const auto group = static_cast<std::uint32_t>(i % 3);
        records.individual.push_back(static_cast<std::uint32_t>(i));
        records.value.push_back(50.0 + 20.0 * group + u(static_cast<Eigen::Index>(i)) + noise);
        records.weight.push_back(weight);
        // One part with the full share and the record's own value, read back after it was pushed,
        // so the two agree exactly.
        records.parts.push_back({{group, 1.0, records.value.back()}});
    }
    const train::mixed_model_equations equations(relationships, records);
    const train::variance_estimate estimate = train::estimate_variances(equations);
    // Compared on the log scale, so being too high or too low by the same factor counts equally.
    // For 4, an estimate from about 2.7 to 6.0 passes.
    EXPECT_NEAR(std::log(estimate.lambda), std::log(lambda), 0.4) << estimate.lambda;
    EXPECT_NEAR(estimate.genetic_variance, genetic_variance, 0.5 * genetic_variance);
    // An identity rather than an estimate: the three reported numbers must be consistent whatever
    // the data.
    EXPECT_NEAR(estimate.residual_variance, estimate.lambda * estimate.genetic_variance, 1e-9);
}

// Needs a larger programme than the algebra test, 600 lines with 120 genotyped, because here
// chance in the draws has to average out.
TEST(estimate_variances, recovers_the_variance_ratio_data_were_drawn_with) {
    const small_programme programme = make_programme(40, 4, 140, 120, 400, 3);
    const auto relationships =
        train::build_relationships(programme.pedigree, programme.genotypes, programme.genotyped_ids);
    ASSERT_TRUE(relationships) << relationships.failure().message;
    const Eigen::MatrixXd h = dense_h_inverse(relationships.value()).inverse();
    // Factored once and shared by both ratios, as H does not depend on them. Its success is
    // asserted because the factor is meaningless if H is not positive definite.
    const Eigen::LLT<Eigen::MatrixXd> root(h);
    ASSERT_EQ(root.info(), Eigen::Success);

    for (const double lambda : {0.5, 4.0}) {
        SCOPED_TRACE(lambda);
        expect_recovered(relationships.value(), root, lambda);
    }
}

TEST(minimise_from, finds_the_minimum_downhill_from_the_start_within_the_tolerance) {
    struct minimise_case {
        const char* name;
        std::function<double(double)> f;
        double start;
        double expected;
    };
    // The double well is started at -0.5, where the slope is positive, so downhill leads to the
    // left minimum although another lies near 2. The falling line has no inner minimum and must
    // end at the upper bound, 3. In the last case a full step left from 0.5 lands at -0.5, where
    // the function is NaN, which must not be taken for an improvement.
    const std::vector<minimise_case> cases{
        {"a smooth minimum between steps", [](double x) { return (x - 0.37) * (x - 0.37); }, 0.0, 0.37},
        {"a minimum several steps below the start", [](double x) { return (x + 2.6) * (x + 2.6); }, 1.0,
         -2.6},
        {"a kink", [](double x) { return std::abs(x - 1.3); }, 0.0, 1.3},
        {"the minimum downhill of two", [](double x) { return (x * x - 4.0) * (x * x - 4.0) + x; }, -0.5,
         -2.0312},
        {"a function falling towards the upper end", [](double x) { return -x; }, 0.0, 3.0},
        {"non-finite values beside the minimum",
         [](double x) { return x < -0.2 ? std::nan("") : (x - 0.1) * (x - 0.1); }, 0.5, 0.1},
    };
    for (const minimise_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t evaluations = 0;
        const double x = train::minimise_from(c.f, c.start, 1.0, -3.0, 3.0, 1e-3, evaluations);
        // Twice the 1e-3 asked for, leaving room for expected values that are rounded.
        EXPECT_NEAR(x, c.expected, 2e-3);
        // Bounds the cost as well as the answer, since for a variance search each evaluation means
        // solving a whole system.
        EXPECT_LT(evaluations, 40U);
    }
}

}  // namespace
}  // namespace tandura::test
