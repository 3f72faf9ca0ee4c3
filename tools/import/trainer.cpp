// Today's trainer: the reference database's lines, pedigree and means plus the genotype matrix, through the
// same reader the build's own training uses, so a programme imported from the simulator's export trains on
// exactly what the shipped bundle was trained on. The map, the years and the name wait for a trainer that
// takes them.
#include "trainer.hpp"

#include <cmath>

#include "model/traits.hpp"
#include "reference_reader.hpp"
#include "training.hpp"

namespace tandura::import {
namespace {

nlohmann::ordered_json figure(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json validation_of(const train::trait_summary& summary) {
    const auto& v = summary.validation;
    return {
        {"historical_crosses", summary.cross_count},
        {"parents", summary.parent_count},
        {"cross_validated_spearman", figure(v.cross_validated_spearman)},
        {"cross_validated_mae", figure(v.cross_validated_mae)},
        {"parent_disjoint_spearman", figure(v.parent_disjoint_spearman)},
        {"parent_disjoint_mae", figure(v.parent_disjoint_mae)},
        {"baseline_mae", figure(v.baseline_mae)},
        {"forward_in_time_r", figure(v.forward_r)},
    };
}

}  // namespace

result<trained_model> train_model(training_request request, const training_progress& progress) {
    auto inputs = train::read_reference(request.reference_database);
    if (!inputs) return inputs.failure();
    inputs.value().genotypes = std::move(request.genotypes);
    if (progress) progress({}, {}, 0, 1);
    auto trained = train::train(inputs.value(), train::training_options{});
    if (!trained) return trained.failure();
    if (progress) progress({}, {}, 1, 1);

    trained_model out{std::move(trained.value().bundle), nlohmann::ordered_json::object()};
    for (const auto t : engine::model::all_traits)
        out.validation[std::string(engine::model::info(t).code)] =
            validation_of(trained.value().summaries[engine::model::index_of(t)]);
    return out;
}

}  // namespace tandura::import
