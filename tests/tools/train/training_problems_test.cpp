// Each way a fit can go wrong, provoked on the synthetic programme, is reported: in the trait's summary and
// its metadata, as the reason a trait is left without a model, or as the training's error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "single_step.hpp"
#include "synthetic_programme.hpp"
#include "training.hpp"
#include "training_problems.hpp"
#include "trait_fit.hpp"

namespace tandura::test {
namespace {

using json = nlohmann::ordered_json;

bool has_problem(const train::trait_summary& summary, const std::string& code) {
    return std::any_of(summary.problems.begin(), summary.problems.end(),
                       [&](const train::training_problem& p) { return p.code == code; });
}

// Validation is switched off because these tests look at the fits and their problems, not at
// predictive figures.
train::training_options quick() {
    train::training_options options;
    options.validate = false;
    return options;
}

TEST(training_problems, a_variance_search_that_stops_short_is_reported_beside_the_model) {
    struct search_case {
        const char* name = nullptr;
        train::variance_search search;
        const char* code = nullptr;
        const char* words = nullptr;
    };
    // The start lies inside the range, so the search begins normally, is drawn down towards the
    // small λ that fits the data, and stops at 1e4, which the message prints as 1e+04.
    train::variance_search bounded;  // λ of every synthetic trait lies far below this range
    bounded.lowest_lambda = 1e4;
    bounded.highest_lambda = 1.1e4;
    bounded.start_lambda = 1.05e4;
    bounded.step = 0.05;
    train::variance_search limited;
    // One iteration with so tight a tolerance ends the search at its limit before it can settle.
    limited.max_iterations = 1;
    limited.tolerance = 1e-9;
    for (const search_case& c :
         {search_case{"at the lower bound", bounded, "reml_at_bound", "lower bound of its search (1e+04)"},
          search_case{"at the iteration limit", limited, "reml_iteration_limit", "limit of 1 iterations"}}) {
        SCOPED_TRACE(c.name);
        train::training_options options = quick();
        options.fit.search = c.search;
        const auto trained = train::train(make_synthetic_programme().inputs, options);
        ASSERT_TRUE(trained) << trained.failure().message;
        const auto& table = trained.value().bundle.traits;
        // The trait table and the summaries share the index t, while the metadata is keyed by
        // trait code. The problem has to appear in both places, and the trait still keeps its
        // model.
        for (std::size_t t = 0; t < table.size(); ++t) {
            SCOPED_TRACE(table[t].code);
            EXPECT_TRUE(table[t].modelled());
            EXPECT_TRUE(has_problem(trained.value().summaries[t], c.code));
            const json& listed =
                trained.value().bundle.metadata["traits"][table[t].code]["training_problems"];
            ASSERT_FALSE(listed.empty());
            // Searching the dumped list finds the code and the words wherever they stand in it, so
            // the test does not depend on the layout of an entry or on the order of problems.
            const std::string message = listed.dump();
            EXPECT_NE(message.find(c.code), std::string::npos) << message;
            EXPECT_NE(message.find(c.words), std::string::npos) << message;
        }
    }
}

TEST(training_problems, a_trait_whose_deviance_cannot_be_computed_is_not_modelled_and_says_why) {
    // Trait 2 is NO, in the means as in the trait table. Identical values are fitted exactly by
    // the overall mean, which leaves a residual of zero whose logarithm is not finite.
    synthetic_programme programme = make_synthetic_programme();
    // Every NO mean the same: no residual is left to estimate, at any λ.
    for (train::trait_mean& mean : programme.inputs.means)
        if (mean.trait == 2) mean.value = 7.0;
    const auto trained = train::train(programme.inputs, quick());
    ASSERT_TRUE(trained) << trained.failure().message;
    const auto& no = trained.value().bundle.traits[2];
    EXPECT_FALSE(no.modelled());
    EXPECT_NE(no.not_modelled_reason.find("REML deviance is not finite"), std::string::npos)
        << no.not_modelled_reason;
    EXPECT_TRUE(has_problem(trained.value().summaries[2], "deviance_not_finite"));
    // The failure stays with its own trait: training as a whole succeeds and trait 0 still has a
    // model.
    EXPECT_TRUE(trained.value().bundle.traits[0].modelled());
}

TEST(training_problems, a_solver_that_does_not_converge_leaves_no_model_and_the_training_says_so) {
    train::training_options options = quick();
    // This limits the equation solver, unlike fit.search.max_iterations, which limits the variance
    // search. It applies to every trait, so the outcome is an error of the whole training and not
    // one unmodelled trait.
    options.fit.max_iterations = 1;
    const auto trained = train::train(make_synthetic_programme().inputs, options);
    ASSERT_FALSE(trained);
    EXPECT_EQ(trained.failure().code, "fit");
    EXPECT_NE(trained.failure().message.find("GY: not fitted: the solver stopped after 1 iterations"),
              std::string::npos)
        << trained.failure().message;
}

// The equations are built by hand here because the test must choose λ itself, and a negative one
// at that. The earlier training run supplies the ids of the genotyped lines.
TEST(training_problems, a_preconditioner_without_its_factor_is_checked_and_reported) {
    const synthetic_programme programme = make_synthetic_programme();
    const auto trained = train::train(programme.inputs, quick());
    ASSERT_TRUE(trained);
    // The equations of the trained programme at a negative λ: the genotyped block is not positive definite.
    std::vector<train::pedigree_entry> entries;
    // Every line is entered first without parents; the pedigree rows then fill in the parents of
    // lines already listed and append ids that are not. Each individual so has one entry, even
    // when it appears in both inputs.
    for (const auto& line : programme.inputs.lines) entries.push_back({line.id, {}, {}});
    for (const auto& row : programme.inputs.pedigree) {
        const auto listed = std::find_if(entries.begin(), entries.end(),
                                         [&](const train::pedigree_entry& e) { return e.id == row.line_id; });
        if (listed == entries.end()) {
            entries.push_back({row.line_id, row.parent_1, row.parent_2});
        } else {
            listed->parent_1 = row.parent_1;
            listed->parent_2 = row.parent_2;
        }
    }
    const auto relationships =
        train::build_relationships(entries, programme.inputs.genotypes, trained.value().genotyped_ids);
    ASSERT_TRUE(relationships) << relationships.failure().message;
    train::trait_records records;
    for (const train::trait_mean& mean : programme.inputs.means) {
        // The equations describe one trait, so only the means of trait 0 become records, each tied
        // to its line's position in the pedigree and weighted by its count.
        if (mean.trait != 0) continue;
        records.individual.push_back(relationships.value().pedigree.position.at(mean.line_id));
        records.value.push_back(mean.value);
        records.weight.push_back(mean.count);
    }
    const train::mixed_model_equations equations(relationships.value(), records);
    train::trait_fit fit;
    // λ multiplies the inverse relationship matrix, so a large negative value outweighs what the
    // records add to the diagonal and no Cholesky factor exists. It is stored in the fit because
    // the report quotes λ from there.
    fit.variances.lambda = -50.0;
    fit.solution = equations.solve(fit.variances.lambda, nullptr, 1e-9, 50);
    EXPECT_FALSE(fit.solution.preconditioner_factorised);
    // The same equations at a positive λ do factorise, which shows that the sign of λ, not the
    // data, caused the failure above.
    EXPECT_TRUE(equations.solve(2.0).preconditioner_factorised);
    const auto problems = train::fit_problems(fit, {}, /*reml=*/false);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.front().code, "preconditioner_failed");
    EXPECT_NE(problems.front().message.find("λ = -50"), std::string::npos) << problems.front().message;
}

TEST(training_problems, genotypes_that_cannot_relate_the_lines_fail_the_training_with_the_reason) {
    struct genotype_case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*change)(train::training_inputs&);
        const char* words;
    };
    const std::vector<genotype_case> cases{
        {"every marker monomorphic",
         [](train::training_inputs& in) {
             // With the same dosage everywhere, centring a marker on its mean leaves only zeros,
             // so no relationship between lines can be computed.
             std::fill(in.genotypes.dosages.begin(), in.genotypes.dosages.end(), 2);
         },
         "every marker has the same genotype"},
        {"a single genotyped line",
         [](train::training_inputs& in) {
             // The first genotyped line takes the value true and every later one false: flags 0,
             // 1, 1, 1 become 0, 1, 0, 0. The dosages themselves stay as they were.
             bool first = true;
             for (auto& line : in.lines) {
                 if (!line.genotyped) continue;
                 line.genotyped = first;
                 first = false;
             }
         },
         "1 genotyped line: genomic relationships need at least two"},
    };
    for (const genotype_case& c : cases) {
        SCOPED_TRACE(c.name);
        synthetic_programme programme = make_synthetic_programme();
        c.change(programme.inputs);
        const auto trained = train::train(programme.inputs, quick());
        ASSERT_FALSE(trained);
        // Unusable input carries the code "data", distinct from the "fit" of a training whose
        // models could not be solved.
        EXPECT_EQ(trained.failure().code, "data");
        EXPECT_NE(trained.failure().message.find(c.words), std::string::npos) << trained.failure().message;
    }
}

}  // namespace
}  // namespace tandura::test
