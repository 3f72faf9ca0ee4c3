// tandura-simulate: writes the simulated reference data the build ships and the trainer learns from.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dataset.hpp"
#include "export.hpp"
#include "options.hpp"
#include "outputs.hpp"
#include "programme.hpp"

namespace {

using namespace tandura;

int fail(const error& failure) {
    std::fprintf(stderr, "tandura-simulate: %s\n", failure.message.c_str());
    return failure.code == "argument" ? 2 : 1;
}

status prepare_directory(const std::string& path) {
    const auto parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return unit{};
    std::error_code code;
    std::filesystem::create_directories(parent, code);
    if (code) return error{"io", parent.string() + ": " + code.message()};
    return unit{};
}

void report(const simulate::simulated_dataset& dataset, double seconds) {
    const auto counts = simulate::count_dataset(dataset);
    const auto crosses = simulate::count_historical_crosses(dataset);
    std::printf("simulated data (seed %llu) in %.2f s\n", static_cast<unsigned long long>(dataset.seed),
                seconds);
    std::printf("  lines %llu, genotyped %llu, phenotyped %llu, with pedigree %llu, observations %llu\n",
                static_cast<unsigned long long>(counts.line_count),
                static_cast<unsigned long long>(counts.genotyped_line_count),
                static_cast<unsigned long long>(counts.phenotyped_line_count),
                static_cast<unsigned long long>(counts.pedigree_line_count),
                static_cast<unsigned long long>(counts.phenotype_observation_count));
    std::printf("  crosses %zu, introductions %zu, markers %zu\n", dataset.cross_count,
                dataset.introduction_count, dataset.genotypes.marker_count());
    for (int t = 0; t < simulate::trait_count; ++t)
        std::printf(
            "  %-3s observations %llu; historical crosses with genotyped parents: %llu pairs, %llu parents\n",
            simulate::trait_codes[t], static_cast<unsigned long long>(counts.trait_observation_counts[t]),
            static_cast<unsigned long long>(crosses.pairs[t]),
            static_cast<unsigned long long>(crosses.parents[t]));
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    auto parsed = simulate::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    simulate::command_line unused;
    const cli::parser parser = simulate::make_parser(unused);
    if (!parsed) {
        fail(parsed.failure());
        std::fputs(parser.usage().c_str(), stderr);
        return 2;
    }
    const auto& options = parsed.value();
    if (parser.answer(options.request, parser.program())) return 0;

    auto simulated = simulate::simulate_programme(options.simulation);
    if (!simulated) return fail(simulated.failure());
    const auto& dataset = simulated.value();

    for (const auto* path :
         {&options.database_path, &options.genotypes_path, &options.truth_path, &options.true_model_path,
          &options.qtl_genotypes_path, &options.years_path, &options.record_years_path})
        if (!path->empty())
            if (auto ready = prepare_directory(*path); !ready) return fail(ready.failure());
    if (!options.database_path.empty())
        if (auto written = simulate::write_reference_database(options.database_path, dataset); !written)
            return fail(written.failure());
    if (!options.genotypes_path.empty())
        if (auto written = tools::write_genotype_file(options.genotypes_path, dataset.genotypes); !written)
            return fail(written.failure());
    if (!options.truth_path.empty())
        if (auto written = simulate::write_truth_file(options.truth_path, dataset); !written)
            return fail(written.failure());
    if (!options.export_directory.empty())
        if (auto written = simulate::export_programme(options.export_directory, dataset); !written)
            return fail(written.failure());
    if (!options.true_model_path.empty())
        if (auto written = simulate::write_true_model_file(options.true_model_path, dataset); !written)
            return fail(written.failure());
    if (!options.qtl_genotypes_path.empty())
        if (auto written = simulate::write_qtl_genotypes_file(options.qtl_genotypes_path, dataset); !written)
            return fail(written.failure());
    if (!options.years_path.empty())
        if (auto written = simulate::write_years_file(options.years_path, dataset); !written)
            return fail(written.failure());
    if (!options.record_years_path.empty())
        if (auto written = simulate::write_record_years_file(options.record_years_path, dataset); !written)
            return fail(written.failure());

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    report(dataset, elapsed.count());
    return 0;
}
