// Historical crosses per trait, kernel ridge fits with inner-CV penalties, validation, and the bundle
// contents.
#include "training.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

#include "kernel_ridge.hpp"
#include "model/bundle_identity.hpp"
#include "model/genotype_packing.hpp"
#include "model/ranking.hpp"
#include "statistics.hpp"

namespace tandura::train {
namespace {

using namespace engine::model;
using json = nlohmann::ordered_json;

constexpr std::array<const char*, 6> known_limitations{
    "Same previously inspected historical INIA dataset; no independent validation.",
    "Selected historical descendant means, not F1, causal or field predictions.",
    "Environment, generations, selection, relatedness and target uncertainty unadjusted.",
    "Dependent repeated folds; descriptive distributions are not confidence intervals.",
    "No arbitrary external germplasm inference; target-device deployment review pending.",
    "Controlled LB stress was not estimable in development.",
};
constexpr const char* source_dataset = "INIA historical rice breeding dataset";
constexpr const char* review_status =
    "engineering release candidate; target-device resources and breeder/scientific sign-off pending";
constexpr const char* data_notice =
    "The reference data this bundle was trained on are simulated (a seeded simulation of a rice breeding "
    "programme), not records of a real programme; its estimates say nothing about real germplasm.";
constexpr const char* model_family = "ridge regression (rrBLUP)";

using id_pair = std::pair<std::string, std::string>;

std::optional<id_pair> parent_pair(const pedigree_row& row) {
    if (!row.parent_1 || !row.parent_2 || row.parent_1->empty() || row.parent_2->empty()) return std::nullopt;
    if (*row.parent_1 == *row.parent_2) return std::nullopt;
    return std::minmax(*row.parent_1, *row.parent_2);
}

double round_significant(double value, int digits) {
    if (!std::isfinite(value) || value == 0.0) return value;
    const double scale =
        std::pow(10.0, digits - 1 - static_cast<int>(std::floor(std::log10(std::abs(value)))));
    return std::round(value * scale) / scale;
}

json figure(double value) {
    return std::isfinite(value) ? json(round_significant(value, 4)) : json(nullptr);
}

std::uint64_t mix(std::uint64_t seed, std::uint64_t salt) {
    return seed ^ (salt * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL);
}

std::vector<std::size_t> iota_indices(std::size_t n) {
    std::vector<std::size_t> out(n);
    std::iota(out.begin(), out.end(), std::size_t{0});
    return out;
}

// Fits on `train` with the penalty chosen by leave-one-out CV inside `train`, and predicts `test`.
std::vector<double> fit_and_predict(const Eigen::MatrixXd& kernel, const std::vector<double>& target,
                                    const std::vector<std::size_t>& train,
                                    const std::vector<std::size_t>& test) {
    const decomposed_subset subset = decompose(kernel, target, train);
    const kernel_fit fit = fit_kernel_ridge(subset, choose_lambda(subset, lambda_grid(subset)));
    std::vector<double> out;
    out.reserve(test.size());
    for (std::size_t cross : test) out.push_back(predict_kernel_ridge(kernel, fit, cross));
    return out;
}

validation_figures validate(const Eigen::MatrixXd& kernel, const crosses& data, std::size_t parent_lines,
                            const training_options& options, std::uint64_t seed) {
    validation_figures figures;
    const std::vector<double>& y = data.target;
    const std::size_t n = y.size();

    // Nested CV over crosses; the baseline predicts each outer training mean.
    std::vector<double> nested(n);
    std::vector<double> baseline(n);
    const std::vector<std::size_t> labels = fold_labels(n, options.outer_folds, mix(seed, 1));
    for (std::size_t fold = 0; fold < options.outer_folds; ++fold) {
        std::vector<std::size_t> train;
        std::vector<std::size_t> test;
        for (std::size_t i = 0; i < n; ++i) (labels[i] == fold ? test : train).push_back(i);
        if (test.empty() || train.size() < 2) continue;
        const std::vector<double> predicted = fit_and_predict(kernel, y, train, test);
        double train_mean = 0.0;
        for (std::size_t i : train) train_mean += y[i];
        train_mean /= static_cast<double>(train.size());
        for (std::size_t k = 0; k < test.size(); ++k) {
            nested[test[k]] = predicted[k];
            baseline[test[k]] = train_mean;
        }
    }
    figures.nested_cv_mae = mean_absolute_error(nested, y);
    figures.nested_cv_spearman = spearman(nested, y);
    figures.baseline_mae = mean_absolute_error(baseline, y);

    // Parent-disjoint: test crosses have both parents in one group, training crosses none in it.
    std::vector<double> sum(n, 0.0);
    std::vector<std::size_t> count(n, 0);
    for (std::size_t repeat = 0; repeat < options.parent_repeats; ++repeat) {
        const std::vector<std::size_t> group =
            fold_labels(parent_lines, options.parent_groups, mix(seed, 100 + repeat));
        for (std::size_t g = 0; g < options.parent_groups; ++g) {
            std::vector<std::size_t> train;
            std::vector<std::size_t> test;
            for (std::size_t i = 0; i < n; ++i) {
                const bool a_in = group[data.parents[i][0]] == g;
                const bool b_in = group[data.parents[i][1]] == g;
                if (a_in && b_in) test.push_back(i);
                if (!a_in && !b_in) train.push_back(i);
            }
            if (test.empty() || train.size() < options.minimum_crosses) continue;
            const std::vector<double> predicted = fit_and_predict(kernel, y, train, test);
            for (std::size_t k = 0; k < test.size(); ++k) {
                sum[test[k]] += predicted[k];
                ++count[test[k]];
            }
        }
    }
    std::vector<double> disjoint_predicted;
    std::vector<double> disjoint_observed;
    for (std::size_t i = 0; i < n; ++i) {
        if (count[i] == 0) continue;
        disjoint_predicted.push_back(sum[i] / static_cast<double>(count[i]));
        disjoint_observed.push_back(y[i]);
    }
    figures.parent_disjoint_crosses = disjoint_predicted.size();
    figures.parent_disjoint_mae = mean_absolute_error(disjoint_predicted, disjoint_observed);
    figures.parent_disjoint_spearman = spearman(disjoint_predicted, disjoint_observed);
    return figures;
}

json trait_json(trait t, const trait_summary& summary, const std::vector<std::string>& parent_ids,
                std::size_t markers, const training_options& options) {
    json entry;
    entry["prediction_enabled"] = true;
    entry["ranking_enabled"] = true;
    entry["units"] = info(t).units;
    json directions = json::array();
    if (info(t).minimize_allowed) directions.push_back("minimize");
    if (info(t).maximize_allowed) directions.push_back("maximize");
    entry["ranking_directions"] = directions;
    entry["training_pair_count"] = summary.cross_count;
    entry["training_parent_count"] = summary.parent_count;
    entry["training_parent_ids"] = parent_ids;
    entry["model_configuration"] = {
        {"family", model_family},      {"lambda", round_significant(summary.lambda, 4)},
        {"marker_count", markers},     {"cv_folds", options.outer_folds},
        {"inner_cv", "leave-one-out"}, {"lambda_grid", "13 points from 1e-3 to 1e3 x mean kernel diagonal"},
    };
    entry["known_limitations"] = known_limitations;
    const validation_figures& v = summary.validation;
    entry["validation"] = {
        {"nested_cv_mae", figure(v.nested_cv_mae)},
        {"nested_cv_spearman", figure(v.nested_cv_spearman)},
        {"parent_disjoint_mae", figure(v.parent_disjoint_mae)},
        {"parent_disjoint_spearman", figure(v.parent_disjoint_spearman)},
        {"parent_disjoint_pair_count", v.parent_disjoint_crosses},
        {"baseline_mae", figure(v.baseline_mae)},
    };
    return entry;
}

}  // namespace

std::vector<id_pair> recorded_pairs(const std::vector<pedigree_row>& pedigree) {
    std::set<id_pair> pairs;
    for (const pedigree_row& row : pedigree) {
        if (auto pair = parent_pair(row)) pairs.insert(std::move(*pair));
    }
    return {pairs.begin(), pairs.end()};
}

result<training_output> train(const training_inputs& inputs, const training_options& options) {
    const tools::genotype_matrix& matrix = inputs.genotypes;
    const std::size_t markers = matrix.marker_count();
    if (matrix.dosages.size() != matrix.line_count() * markers) {
        return error{"format", "genotype matrix size does not match its line and marker counts"};
    }

    // A line can be a training parent only if the reference records a genotype and the matrix holds it.
    std::unordered_map<std::string, std::size_t> matrix_row;
    for (std::size_t i = 0; i < matrix.line_count(); ++i) matrix_row.emplace(matrix.line_ids[i], i);
    std::unordered_map<std::string, bool> reference_genotyped;
    for (const reference_line& line : inputs.lines) reference_genotyped[line.id] = line.genotyped;
    const auto usable = [&](const std::string& id) {
        const auto it = reference_genotyped.find(id);
        return it != reference_genotyped.end() && it->second && matrix_row.count(id) != 0;
    };

    std::unordered_map<std::string, std::array<double, trait_count>> line_means;
    for (const trait_mean& m : inputs.means) {
        if (!std::isfinite(m.value)) continue;
        auto [it, fresh] = line_means.try_emplace(m.line_id);
        if (fresh) it->second.fill(std::numeric_limits<double>::quiet_NaN());
        it->second[index_of(m.trait)] = m.value;
    }

    std::array<std::map<id_pair, std::vector<double>>, trait_count> descendants;
    for (const pedigree_row& row : inputs.pedigree) {
        const auto pair = parent_pair(row);
        const auto means = line_means.find(row.line_id);
        if (!pair || means == line_means.end() || !usable(pair->first) || !usable(pair->second)) continue;
        for (trait t : all_traits) {
            if (std::isfinite(means->second[index_of(t)]))
                descendants[index_of(t)][*pair].push_back(means->second[index_of(t)]);
        }
    }

    // All training parents of any trait share one Gram matrix: the p-long work happens once per line.
    std::set<std::string> parent_set;
    for (const auto& per_trait : descendants) {
        for (const auto& [pair, values] : per_trait) {
            parent_set.insert(pair.first);
            parent_set.insert(pair.second);
        }
    }
    const std::vector<std::string> parent_ids(parent_set.begin(), parent_set.end());
    std::unordered_map<std::string, std::uint32_t> parent_index;
    std::vector<std::uint8_t> parent_rows(parent_ids.size() * markers);
    for (std::size_t i = 0; i < parent_ids.size(); ++i) {
        parent_index.emplace(parent_ids[i], static_cast<std::uint32_t>(i));
        const std::size_t row = matrix_row.at(parent_ids[i]);
        std::copy_n(matrix.dosages.begin() + static_cast<std::ptrdiff_t>(row * markers), markers,
                    parent_rows.begin() + static_cast<std::ptrdiff_t>(i * markers));
    }
    const dosage_rows rows{parent_rows, parent_ids.size(), markers};
    const Eigen::MatrixXd gram = line_gram(rows);

    training_output out;
    engine::bundle::contents& bundle = out.bundle;
    json traits_json = json::object();
    for (trait t : all_traits) {
        const std::size_t ti = index_of(t);
        crosses data;
        std::set<std::string> trait_parents;
        for (const auto& [pair, values] : descendants[ti]) {
            data.parents.push_back({parent_index.at(pair.first), parent_index.at(pair.second)});
            data.target.push_back(mean_of(values));
            trait_parents.insert(pair.first);
            trait_parents.insert(pair.second);
        }
        const std::size_t n = data.target.size();
        if (n < options.minimum_crosses) {
            return error{"data", std::string(info(t).code) + ": only " + std::to_string(n) +
                                     " historical crosses of genotyped parents; at least " +
                                     std::to_string(options.minimum_crosses) + " are needed"};
        }

        const std::uint64_t seed = mix(options.seed, ti + 1);
        const Eigen::MatrixXd kernel = mid_parent_kernel(gram, data);
        const std::vector<std::size_t> all = iota_indices(n);
        const decomposed_subset subset = decompose(kernel, data.target, all);
        const double lambda = choose_lambda(subset, lambda_grid(subset));
        const kernel_fit fit = fit_kernel_ridge(subset, lambda);

        trait_model& model = bundle.models[ti];
        model.intercept = fit.intercept;
        model.lambda = lambda;
        const std::vector<double> alpha(fit.alpha.data(), fit.alpha.data() + fit.alpha.size());
        model.effects = combine_rows(rows, line_weights(data, all, alpha, parent_ids.size()));
        const std::vector<double> mean_share(n, 1.0 / static_cast<double>(n));
        model.centring = combine_rows(rows, line_weights(data, all, mean_share, parent_ids.size()));

        trait_summary& summary = out.summaries[ti];
        summary.cross_count = n;
        summary.parent_count = trait_parents.size();
        summary.lambda = lambda;
        if (options.validate) summary.validation = validate(kernel, data, parent_ids.size(), options, seed);
        traits_json[std::string(info(t).code)] =
            trait_json(t, summary, {trait_parents.begin(), trait_parents.end()}, markers, options);
    }

    for (const reference_line& line : inputs.lines) bundle.lines.push_back(line);
    std::sort(bundle.lines.begin(), bundle.lines.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
    bundle.genotypes.marker_count = markers;
    bundle.genotypes.line_ids = parent_ids;
    const std::size_t row_bytes = packed_row_bytes(markers);
    bundle.genotypes.rows.assign(parent_ids.size() * row_bytes, 0);
    for (std::size_t i = 0; i < parent_ids.size(); ++i) {
        pack_dosages({parent_rows.data() + i * markers, markers},
                     {bundle.genotypes.rows.data() + i * row_bytes, row_bytes});
    }
    bundle.historical_pairs = recorded_pairs(inputs.pedigree);

    json& meta = bundle.metadata;
    meta["bundle_version"] = engine::bundle_version;
    meta["artifact_version"] = engine::artifact_version;
    meta["input_markers"] = markers;
    meta["source_dataset"] = source_dataset;
    meta["review_status"] = review_status;
    meta["data_notice"] = data_notice;
    meta["historical_pair_registry"] = {{"pair_count", bundle.historical_pairs.size()}};
    meta["reference_line_count"] = bundle.lines.size();
    meta["ranking"] = {{"formula", ranking_formula}, {"default_weight", 1}, {"ties", "submission order"}};
    meta["traits"] = std::move(traits_json);
    return out;
}

}  // namespace tandura::train
