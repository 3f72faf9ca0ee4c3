// tandura-train: trains the model bundle final-v1 from the reference database and the genotype file.
#include <chrono>
#include <cstdio>
#include <string>

#include "common/command_line.hpp"
#include "reference_reader.hpp"
#include "training.hpp"

namespace {

constexpr int exit_usage = 64;

}  // namespace

int main(int argc, char** argv) {
    std::string reference_db;
    std::string genotypes;
    std::string output;
    tandura::cli::parser parser(
        "tandura-train", "--reference-db FILE --genotypes FILE --output DIR",
        "Trains the model bundle final-v1 from the reference database and the genotypes.");
    parser.text("reference-db", "FILE", "the reference database written by tandura-simulate", reference_db)
        .text("genotypes", "FILE", "genotypes.bin written by tandura-simulate", genotypes)
        .text("output", "DIR", "the bundle directory to write", output);
    auto asked = parser.parse(argc, argv);
    if (asked && parser.answer(asked.value(), parser.program())) return 0;
    if (asked && (reference_db.empty() || genotypes.empty() || output.empty()))
        asked = tandura::error{"argument", "--reference-db, --genotypes and --output are all needed"};
    if (!asked) {
        std::fprintf(stderr, "tandura-train: %s\n%s\n", asked.failure().message.c_str(),
                     parser.usage_line().c_str());
        return exit_usage;
    }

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

    auto trained = tandura::train::train(inputs.value(), tandura::train::training_options{});
    if (!trained) {
        std::fprintf(stderr, "tandura-train: %s\n", trained.failure().message.c_str());
        return 1;
    }
    if (auto written = tandura::engine::bundle::write_bundle(output, trained.value().bundle); !written) {
        std::fprintf(stderr, "tandura-train: %s\n", written.failure().message.c_str());
        return 1;
    }

    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("tandura-train: bundle written to %s in %.1f s (simulated reference data)\n", output.c_str(),
                seconds);
    std::printf("%-4s %8s %8s %10s %10s %10s %10s %10s %10s\n", "trait", "crosses", "parents", "lambda",
                "ncv_mae", "ncv_rho", "pd_mae", "pd_rho", "base_mae");
    for (tandura::engine::model::trait t : tandura::engine::model::all_traits) {
        const auto& s = trained.value().summaries[tandura::engine::model::index_of(t)];
        std::printf("%-5s %8zu %8zu %10.4g %10.4g %10.3f %10.4g %10.3f %10.4g\n",
                    std::string(tandura::engine::model::info(t).code).c_str(), s.cross_count, s.parent_count,
                    s.lambda, s.validation.nested_cv_mae, s.validation.nested_cv_spearman,
                    s.validation.parent_disjoint_mae, s.validation.parent_disjoint_spearman,
                    s.validation.baseline_mae);
    }
    return 0;
}
