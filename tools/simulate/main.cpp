// tandura-simulate: writes the simulated reference data the build ships and the trainer learns from.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "dataset.hpp"
#include "export.hpp"
#include "options.hpp"
#include "outputs.hpp"
#include "programme.hpp"

namespace {

using namespace tandura;

// Runs one simulation from start to end: the arguments are parsed, the programme is simulated in
// memory, the requested outputs are written one after another, and a summary is printed. Each step
// hands back a status or result, and the first failure ends the run with a message on standard
// error. The exit status is 2 for a command-line mistake or an error coded "argument", and 1 for
// other failures. Once simulated, the dataset is only read, so the writers and the summary all see
// the same data.
int fail(const error& failure) {
    std::fprintf(stderr, "tandura-simulate: %s\n", failure.message.c_str());
    return failure.code == "argument" ? 2 : 1;
}

status prepare_directory(const std::string& path) {
    const auto parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return unit{};
    std::error_code code;
    // An existing directory is not an error here, so success is judged by the error code and not
    // by the returned bool, which is false when nothing new was made.
    std::filesystem::create_directories(parent, code);
    if (code) return error{"io", parent.string() + ": " + code.message()};
    return unit{};
}

void report(const simulate::simulated_dataset& dataset, double seconds) {
    const auto counts = simulate::count_dataset(dataset);
    const auto crosses = simulate::count_historical_crosses(dataset);
    // The casts match %llu exactly, since std::uint64_t is unsigned long on some platforms and
    // unsigned long long on others.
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

// Every output asked for; files get their directory made first, the export makes its own.
status write_outputs(const simulate::command_line& options, const simulate::simulated_dataset& dataset) {
    using writer = std::function<status(const std::string&)>;
    // Each row holds the option's path, whether it names a file, and its writer. The rows point
    // into `options` and capture `dataset` by reference, so the table must not outlive this call.
    // A new output needs a row here, an option in make_parser and a place in the nothing-to-write
    // test of parse_command_line.
    const std::vector<std::tuple<const std::string*, bool, writer>> outputs{
        {&options.database_path, true,
         [&](const std::string& path) { return simulate::write_reference_database(path, dataset); }},
        {&options.genotypes_path, true,
         [&](const std::string& path) { return tools::write_genotype_file(path, dataset.genotypes); }},
        {&options.truth_path, true,
         [&](const std::string& path) { return simulate::write_truth_file(path, dataset); }},
        {&options.export_directory, false,
         [&](const std::string& path) { return simulate::export_programme(path, dataset); }},
        {&options.true_model_path, true,
         [&](const std::string& path) { return simulate::write_true_model_file(path, dataset); }},
        {&options.qtl_genotypes_path, true,
         [&](const std::string& path) { return simulate::write_qtl_genotypes_file(path, dataset); }},
        {&options.years_path, true,
         [&](const std::string& path) { return simulate::write_years_file(path, dataset); }},
        {&options.line_years_path, true,
         [&](const std::string& path) { return simulate::write_line_years_file(path, dataset); }},
        {&options.record_years_path, true,
         [&](const std::string& path) { return simulate::write_record_years_file(path, dataset); }},
        {&options.trial_records_path, true,
         [&](const std::string& path) { return simulate::write_trial_records_file(path, dataset); }},
    };
    for (const auto& [path, is_file, write] : outputs) {
        if (path->empty()) continue;
        if (is_file)
            if (auto ready = prepare_directory(*path); !ready) return ready.failure();
        // Stops at the first failure: outputs from earlier rows stay on disk and later rows are
        // not tried.
        if (auto written = write(*path); !written) return written.failure();
    }
    return unit{};
}

int run(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    auto parsed = simulate::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    // parse_command_line keeps its own parser to itself, so a second one is built for the usage
    // text and the help answer. It holds references into `unused`, which therefore has to be
    // declared first and live as long.
    simulate::command_line unused;
    const cli::parser parser = simulate::make_parser(unused);
    if (!parsed) {
        fail(parsed.failure());
        std::fputs(parser.usage().c_str(), stderr);
        // A parse failure exits with 2 whatever its code, so the value returned by fail is
        // ignored.
        return 2;
    }
    const auto& options = parsed.value();
    if (parser.answer(options.request, parser.program())) return 0;

    auto simulated = simulate::simulate_programme(options.simulation);
    if (!simulated) return fail(simulated.failure());
    const auto& dataset = simulated.value();
    if (auto written = write_outputs(options, dataset); !written) return fail(written.failure());

    // The time covers parsing, simulating and writing, but not the counting done in report.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    report(dataset, elapsed.count());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Expected failures travel as status values; this catches what the library throws, such as
    // std::bad_alloc, and turns it into a message and exit status 1.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tandura-simulate: %s\n", e.what());
        return 1;
    }
}
