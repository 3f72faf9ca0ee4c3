// tandura-train: trains the model bundle final-v1 from the reference database and the genotype file.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "reference_reader.hpp"
#include "training.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: tandura-train --reference-db FILE --genotypes FILE --output DIR\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    std::string reference_db;
    std::string genotypes;
    std::string output;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--reference-db") {
            reference_db = argv[i + 1];
        } else if (flag == "--genotypes") {
            genotypes = argv[i + 1];
        } else if (flag == "--output") {
            output = argv[i + 1];
        } else {
            return usage();
        }
    }
    if (argc % 2 == 0 || reference_db.empty() || genotypes.empty() || output.empty()) return usage();

    const auto started = std::chrono::steady_clock::now();
    auto inputs = tandura::train::read_reference(reference_db);
    if (!inputs) {
        std::fprintf(stderr, "tandura-train: %s\n", inputs.error().message.c_str());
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
        std::fprintf(stderr, "tandura-train: %s\n", trained.error().message.c_str());
        return 1;
    }
    if (auto written = tandura::engine::bundle::write_bundle(output, trained.value().bundle); !written) {
        std::fprintf(stderr, "tandura-train: %s\n", written.error().message.c_str());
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
