// tandura-train: trains the model bundle final-v1 from the reference database and the genotype file.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "common/command_line.hpp"
#include "reference_reader.hpp"
#include "training.hpp"

namespace {

// Returned for a command line that cannot be used; failures after parsing return 1, so scripts can
// tell the two apart.
constexpr int exit_usage = 64;

// Problems are warnings here: a trait they leave without a model says so in the bundle's trait table.
void print_problems(const tandura::train::training_output& trained) {
    // Summaries and the bundle's traits run in parallel: index t is the same trait in both.
    for (std::size_t t = 0; t < trained.summaries.size(); ++t)
        for (const auto& problem : trained.summaries[t].problems)
            std::fprintf(stderr, "tandura-train: warning: %s: %s%s\n", trained.bundle.traits[t].code.c_str(),
                         problem.message.c_str(), problem.fatal ? " (not modelled)" : "");
}

// Works in strict order: parse, read the inputs, train, warn, write, print the table. Each failing
// step prints its message and returns, so the bundle is written only after training succeeded.
// Progress, warnings and errors go to stderr, and the final table to stdout.
int run(int argc, char** argv) {
    std::string reference_db;
    std::string genotypes;
    std::string output;
    std::string years;
    std::string record_years;
    std::string trial_records;
    bool without_validation = false;
    bool line_level = false;
    tandura::cli::parser parser(
        "tandura-train",
        "--reference-db FILE --genotypes FILE --output DIR [--years FILE] [--record-years FILE]\n"
        "       [--trial-records FILE] [--without-validation] [--line-level-validation]",
        "Trains the model bundle final-v1 from the reference database and the genotypes.");
    // These locals receive the option values and stay empty when an option is not given. The code
    // below tests for emptiness, so an option given as an empty string counts as absent.
    parser.text("reference-db", "FILE", "the reference database written by tandura-simulate", reference_db)
        .text("genotypes", "FILE", "genotypes.bin written by tandura-simulate", genotypes)
        .text("output", "DIR", "the bundle directory to write", output)
        .text("years", "FILE", "line_id and first trial year per line, for the forward-in-time figures",
              years)
        .text("record-years", "FILE",
              "line_id and the year of its first recorded plot: its contemporary group without trial records",
              record_years)
        .text("trial-records", "FILE",
              "recorded plots and their sum per line, trait and trial: the contemporary groups",
              trial_records)
        .flag("without-validation", "fit the models only: no held-out figures (for timing large programmes)",
              without_validation)
        .flag("line-level-validation",
              "add the line folds' figures to the metadata (the sample bundle is built without them)",
              line_level);
    auto asked = parser.parse(argc, argv);
    // A request the parser answers itself ends here with success, before the required options are
    // checked.
    if (asked && parser.answer(asked.value(), parser.program())) return 0;
    // A missing required option is turned into the same kind of failure as a parse error, so both
    // print their message with the usage line and return the usage status.
    if (asked && (reference_db.empty() || genotypes.empty() || output.empty()))
        asked = tandura::error{"argument", "--reference-db, --genotypes and --output are all needed"};
    if (!asked) {
        std::fprintf(stderr, "tandura-train: %s\n%s\n", asked.failure().message.c_str(),
                     parser.usage_line().c_str());
        return exit_usage;
    }

    // The reported time covers reading, training and writing. The steady clock keeps it right when
    // the system time is changed during a long run.
    const auto started = std::chrono::steady_clock::now();
    auto inputs = tandura::train::read_reference(reference_db);
    if (!inputs) {
        std::fprintf(stderr, "tandura-train: %s\n", inputs.failure().message.c_str());
        return 1;
    }
    auto matrix = tandura::tools::read_genotype_file(genotypes);
    if (!matrix) {
        std::fprintf(stderr, "tandura-train: %s\n", matrix.failure().message.c_str());
        return 1;
    }
    inputs.value().genotypes = std::move(matrix).value();
    // Each pair ties an optional path to the field it fills, so both year files share one reader
    // and one error path. The pairs hold pointers because the loop must write into inputs.
    for (const auto& [path, target] : {std::pair{&years, &inputs.value().line_years},
                                       std::pair{&record_years, &inputs.value().record_years}}) {
        // Without a path the target keeps whatever reading the reference left in it.
        if (path->empty()) continue;
        auto read = tandura::train::read_line_years(*path);
        if (!read) {
            std::fprintf(stderr, "tandura-train: %s\n", read.failure().message.c_str());
            return 1;
        }
        *target = std::move(read).value();
    }
    // Like the year files, trial records are optional, but once named, a file that cannot be read
    // stops the run.
    if (!trial_records.empty()) {
        auto read = tandura::train::read_trial_records(trial_records);
        if (!read) {
            std::fprintf(stderr, "tandura-train: %s\n", read.failure().message.c_str());
            return 1;
        }
        inputs.value().trials = std::move(read).value();
    }

    tandura::train::training_options options;
    // The flag switches validation off while the option switches it on, hence the negation.
    options.validate = !without_validation;
    options.validation.line_level = line_level;
    auto trained =
        tandura::train::train(inputs.value(), options, [](const tandura::train::training_progress& p) {
            // The stage is printed by pointer and length, so it need not end in a null character.
            // The precision argument of the format must be an int, which is why the size is cast.
            // The temporary string for the trait lives until the call returns.
            std::fprintf(stderr, "  %s: %.*s %zu/%zu\n", std::string(p.trait).c_str(),
                         static_cast<int>(p.stage.size()), p.stage.data(), p.done, p.total);
        });
    if (!trained) {
        std::fprintf(stderr, "tandura-train: %s\n", trained.failure().message.c_str());
        return 1;
    }
    // Printed before writing, so the warnings appear even when the bundle cannot be written.
    print_problems(trained.value());
    if (auto written = tandura::engine::bundle::write_bundle(output, trained.value().bundle); !written) {
        std::fprintf(stderr, "tandura-train: %s\n", written.failure().message.c_str());
        return 1;
    }

    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("tandura-train: bundle written to %s in %.1f s%s\n", output.c_str(), seconds,
                inputs.value().simulated ? " (simulated reference data)" : "");
    // The column widths here match those of the row format in the loop below; change them
    // together.
    std::printf("%-5s %7s %7s %9s %6s %9s %7s %9s %9s %7s %6s\n", "trait", "records", "crosses", "lambda",
                "h2", "cv_mae", "cv_rho", "pd_mae", "base_mae", "fwd_r", "fwd_n");
    const auto& table = trained.value().bundle.traits;
    // One row per trait of the bundle's table, with its summary found by the same index.
    for (std::size_t t = 0; t < table.size(); ++t) {
        const auto& s = trained.value().summaries[t];
        std::printf("%-5s %7zu %7zu %9.4g %6.3f %9.4g %7.3f %9.4g %9.4g %7.3f %6zu\n", table[t].code.c_str(),
                    s.record_count, s.cross_count, s.variances.lambda, s.heritability,
                    s.validation.cross_validated_mae, s.validation.cross_validated_spearman,
                    s.validation.parent_disjoint_mae, s.validation.baseline_mae, s.validation.forward_r,
                    s.validation.forward_pairs);
    }
    return 0;
}

}  // namespace

// A failure the trainer did not foresee (memory, say) still ends with a message and a failing status.
int main(int argc, char** argv) {
    // Expected failures come back from run as a status; only thrown ones are caught here, and both
    // handlers fall through to the failing return.
    try {
        return run(argc, argv);
    } catch (const std::exception& thrown) {
        std::fprintf(stderr, "tandura-train: %s\n", thrown.what());
    } catch (...) {
        std::fprintf(stderr, "tandura-train: an unknown failure\n");
    }
    return 1;
}
