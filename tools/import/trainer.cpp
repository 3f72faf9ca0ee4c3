// The single-step trainer, given everything the import knows: the reference database's lines, pedigree and
// means through the same reader the build's own training uses, and the genotypes, genetic map, first trial
// years and programme name from the files.
#include "trainer.hpp"

#include <cmath>

#include "model/traits.hpp"
#include "reference_reader.hpp"
#include "training.hpp"

namespace tandura::import {
namespace {

// Runs the trainer on the imported data and shapes its outcome into a model bundle plus a JSON
// object of validation figures per trait. train_model() reads the reference database first, lays
// the request's genotypes, map, years and trials over what was read, trains, and passes a failure
// of either step straight back. Figures that are NaN or infinite become null, because JSON has no
// number for them.
nlohmann::ordered_json figure(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

// Counts are written as they stand; the computed statistics go through figure(), so one that is
// not finite keeps its key with a null value.
nlohmann::ordered_json validation_of(const train::trait_summary& summary) {
    const auto& v = summary.validation;
    return {
        {"records", summary.record_count},
        {"historical_crosses", summary.cross_count},
        {"parents", summary.parent_count},
        {"heritability", figure(summary.heritability)},
        {"cross_validated_spearman", figure(v.cross_validated_spearman)},
        {"cross_validated_mae", figure(v.cross_validated_mae)},
        {"parent_disjoint_spearman", figure(v.parent_disjoint_spearman)},
        {"parent_disjoint_mae", figure(v.parent_disjoint_mae)},
        {"baseline_mae", figure(v.baseline_mae)},
        {"forward_in_time_r", figure(v.forward_r)},
        {"forward_in_time_spearman", figure(v.forward_spearman)},
        {"forward_in_time_pairs", v.forward_pairs},
    };
}

}  // namespace

result<trained_model> train_model(training_request request, const training_progress& progress) {
    auto inputs = train::read_reference(request.reference_database);
    if (!inputs) return inputs.failure();
    auto& in = inputs.value();
    // `request` is taken by value, so its large members can be moved instead of copied.
    in.genotypes = std::move(request.genotypes);
    in.marker_cm = std::move(request.marker_cm);
    in.line_years = std::move(request.line_years);
    in.record_years = std::move(request.record_years);
    in.trials = std::move(request.trials);
    in.source_dataset = request.programme_name + " (imported)";
    in.simulated = false;
    auto trained = train::train(in, train::training_options{}, [&](const train::training_progress& p) {
        // The caller may pass an empty callback; the trainer's trait is translated to its code
        // here.
        if (progress) progress(engine::model::info(p.trait).code, p.stage, p.done, p.total);
    });
    if (!trained) return trained.failure();

    // Only the bundle is moved out; the summaries stay in `trained` for the loop below.
    trained_model out{std::move(trained.value().bundle), nlohmann::ordered_json::object()};
    for (const auto t : engine::model::all_traits)
        out.validation[std::string(engine::model::info(t).code)] =
            validation_of(trained.value().summaries[engine::model::index_of(t)]);
    return out;
}

}  // namespace tandura::import
