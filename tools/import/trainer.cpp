// The single-step trainer, given everything the import knows: the reference database's lines, pedigree and
// means through the same reader the build's own training uses, and the genotypes, genetic map, first trial
// years and programme name from the files.
#include "trainer.hpp"

#include "reference_reader.hpp"
#include "training.hpp"

namespace tandura::import {
namespace {

// A trait's figures as the bundle's metadata records them (each once, under one name, rounded by the
// trainer), without the per-cross points the app's Model Insights plots.
nlohmann::ordered_json validation_of(const nlohmann::ordered_json& trait) {
    nlohmann::ordered_json out = {
        {"records", trait.at("model_configuration").at("records")},
        {"training_pair_count", trait.at("training_pair_count")},
        {"training_parent_count", trait.at("training_parent_count")},
        {"heritability", trait.at("model_configuration").at("heritability")},
    };
    for (const auto& [key, value] : trait.at("validation").items())
        if (key != "cross_validated_points") out[key] = value;
    if (trait.contains("training_problems")) out["training_problems"] = trait.at("training_problems");
    return out;
}

}  // namespace

std::string training_summary(std::string_view code) {
    static const std::pair<std::string_view, std::string_view> summaries[] = {
        {"solver_not_converged", "trait models whose solver did not converge"},
        {"preconditioner_failed", "trait models solved without their preconditioner's factor"},
        {"reml_iteration_limit", "variance searches stopped at their iteration limit"},
        {"reml_at_bound", "variance ratios at a bound of their search"},
        {"deviance_not_finite", "REML deviances that could not be computed"},
        {"validation_not_converged", "held-out refits whose solver did not converge"},
    };
    for (const auto& [known, summary] : summaries)
        if (known == code) return std::string(summary);
    return "training problems";
}

result<trained_model> train_model(training_request request, const training_progress& progress) {
    auto inputs = train::read_reference(request.reference_database, request.traits);
    if (!inputs) return inputs.failure();
    auto& in = inputs.value();
    in.genotypes = std::move(request.genotypes);
    in.marker_cm = std::move(request.marker_cm);
    in.line_years = std::move(request.line_years);
    in.record_years = std::move(request.record_years);
    in.trials = std::move(request.trials);
    in.source_dataset = request.programme_name + " (imported)";
    in.simulated = false;
    in.progeny = request.progeny;
    in.selection_generation = request.selection_generation;
    train::training_options options;
    options.validation.line_level = true;
    auto trained = train::train(in, options, [&](const train::training_progress& p) {
        if (progress) progress(p.trait, p.stage, p.done, p.total);
    });
    if (!trained) return trained.failure();

    trained_model out{std::move(trained.value().bundle), nlohmann::ordered_json::object(), {}};
    const auto& summaries = trained.value().summaries;
    for (std::size_t t = 0; t < summaries.size(); ++t)
        for (const auto& problem : summaries[t].problems)
            out.warnings.push_back({out.bundle.traits[t].code, problem.code, problem.message, problem.fatal});
    for (const auto& definition : out.bundle.traits)
        if (definition.modelled())
            out.validation[definition.code] =
                validation_of(out.bundle.metadata.at("traits").at(definition.code));
    return out;
}

}  // namespace tandura::import
