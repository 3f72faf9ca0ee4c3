// Inputs to single-step fits per trait, the validation figures, and the bundle contents with their metadata.
#include "training.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

#include "line_values.hpp"
#include "model/bundle_identity.hpp"
#include "model/genotype_packing.hpp"
#include "model/ranking.hpp"
#include "trait_fit.hpp"

namespace tandura::train {
namespace {

using namespace engine::model;
using json = nlohmann::ordered_json;

// Turns genotypes, pedigree and line means into a bundle of trait models. The inputs are checked,
// one set of relationships is built for the whole table, then each trait is fitted, optionally
// validated and described in JSON. A trait with too few records or a fatal fit problem is marked
// as not modelled and the loop goes on; if no trait is left, the run fails. Lines, records and
// groups are sorted before they are used, so sums do not follow the input order. Breeding values
// and packed genotype rows share the order of genotyped_ids, which must not change once the
// relationships are built.
constexpr const char* simulated_limitation =
    "Trained on simulated data: the estimates describe no real germplasm.";
// Position matters: trait_json replaces the entry at index 1 by partly_inbred_limitation when the
// selection generation is not fully_inbred, so a reordering here has to be matched there.
constexpr std::array<const char*, 3> known_limitations{
    "Cross means are the mean of the parents' genomic breeding values; genotype-by-environment effects are "
    "not "
    "modelled.",
    "Progeny spread assumes additive effects and fully inbred progeny; it is corrected for the shrinkage of "
    "the "
    "marker effects.",
    "Validation uses records of the same programme; there is no independent data set.",
};
constexpr const char* simulated_source = "Simulated rice breeding programme (not real data)";
constexpr const char* imported_source = "Imported breeding programme";
constexpr const char* review_status =
    "engineering release candidate; target-device resources and breeder/scientific sign-off pending";
constexpr const char* data_notice =
    "The reference data this bundle was trained on are simulated (a seeded simulation of a rice breeding "
    "programme), not records of a real programme; its estimates say nothing about real germplasm.";
constexpr const char* model_family = "single-step GBLUP";
constexpr const char* partly_inbred_limitation =
    "Progeny spread assumes additive effects among the plants of the selection generation; it is corrected "
    "for the shrinkage of the marker effects.";

// The kind of progeny as Model Insights names it; recombinant inbred lines at F∞ keep their first name.
std::string progeny_kernel_name(progeny_kernel kernel, std::uint8_t generation) {
    // Doubled haploids are named before the generation is looked at, so a generation set alongside
    // them does not show in the name.
    if (kernel == progeny_kernel::doubled_haploid) return "doubled haploids";
    if (generation == fully_inbred) return "recombinant inbred lines";
    // std::to_string promotes the uint8_t to int, so generation 4 reads F4 and is not taken as a
    // character code.
    return "recombinant inbred lines, plants selected at F" + std::to_string(generation);
}
constexpr double bp_per_mb = 1'000'000.0;

using id_pair = std::pair<std::string, std::string>;

// Builds an order-free key for a cross: the ids are put in ascending order, so A × B and B × A
// give the same pair. A missing or empty parent, or the same parent twice, gives nothing, because
// such a row records no cross between two lines.
std::optional<id_pair> parent_pair(const pedigree_row& row) {
    if (!row.parent_1 || !row.parent_2 || row.parent_1->empty() || row.parent_2->empty()) return std::nullopt;
    if (*row.parent_1 == *row.parent_2) return std::nullopt;
    // std::minmax returns references into the row; the conversion to the return type copies both
    // strings, so the pair can outlive it.
    return std::minmax(*row.parent_1, *row.parent_2);
}

// Scales the wanted digits in front of the decimal point, rounds and scales back. For 0.012347 and
// 4 digits the logarithm floors to −2, the scale is 10^(4 − 1 + 2) = 100000, and 1234.7 rounds to
// 1235, giving 0.01235. Zero and non-finite values leave early because their logarithm gives no
// usable scale.
double round_significant(double value, int digits) {
    if (!std::isfinite(value) || value == 0.0) return value;
    const double scale =
        std::pow(10.0, digits - 1 - static_cast<int>(std::floor(std::log10(std::abs(value)))));
    return std::round(value * scale) / scale;
}

// JSON has no NaN or infinity, so a figure that is undefined is written as null.
json figure(double value) {
    return std::isfinite(value) ? json(round_significant(value, 4)) : json(nullptr);
}

// Keeps a place for each value, null where it is not finite, so that the predicted and observed
// lists still pair up by index.
json rounded_list(const std::vector<double>& values) {
    json list = json::array();
    for (const double v : values) list.push_back(figure(v));
    return list;
}

// Derives a seed per salt with arithmetic modulo 2^64. The multiplier is odd, so different salts
// give different results for the same seed, and the added constant keeps salt 0 from returning the
// seed unchanged.
std::uint64_t mix(std::uint64_t seed, std::uint64_t salt) {
    return seed ^ (salt * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL);
}

// Writes the metadata of one modelled trait from its summary, which must therefore be complete,
// refit problems included, before the call. The JSON type keeps insertion order, so the order of
// the assignments is the order in the bundle.
json trait_json(const trait_definition& definition, const trait_summary& summary,
                const std::vector<std::string>& parent_ids, std::size_t markers, double genomic_weight_used,
                const training_inputs& inputs, bool line_level) {
    const bool simulated = inputs.simulated;
    json entry;
    entry["prediction_enabled"] = true;
    entry["ranking_enabled"] = true;
    entry["units"] = definition.unit;
    json directions = json::array();
    for (const direction d : definition.directions) directions.push_back(direction_name(d));
    entry["ranking_directions"] = directions;
    entry["training_pair_count"] = summary.cross_count;
    entry["training_parent_count"] = summary.parent_count;
    entry["training_parent_ids"] = parent_ids;
    // A single group level is the same thing as an overall mean, so the description of the groups
    // is used only from two groups upwards.
    entry["model_configuration"] = {
        {"family", model_family},
        {"fixed_effects", summary.group_count > 1 ? summary.fixed_effects : "overall mean"},
        {"contemporary_groups", summary.group_count},
        {"variance_estimator", "REML"},
        {"lambda", figure(summary.variances.lambda)},
        {"heritability", figure(summary.heritability)},
        {"genomic_weight", genomic_weight_used},
        {"records", summary.record_count},
        {"markers", markers},
        {"solver", "PCG"},
        {"progeny_kernel", progeny_kernel_name(inputs.progeny, inputs.selection_generation)},
        {"spread_scale", figure(summary.spread_scale)},
    };
    json limitations = json::array();
    if (simulated) limitations.push_back(simulated_limitation);
    for (const char* text : known_limitations) {
        // This compares pointers, not text; it works because the loop variable is copied from the
        // same array.
        const bool fully_inbred_text = text == known_limitations[1];
        limitations.push_back(fully_inbred_text && inputs.selection_generation != fully_inbred
                                  ? partly_inbred_limitation
                                  : text);
    }
    entry["known_limitations"] = limitations;
    const validation_figures& v = summary.validation;
    entry["validation"] = {
        {"cross_validated_mae", figure(v.cross_validated_mae)},
        {"cross_validated_spearman", figure(v.cross_validated_spearman)},
        {"parent_disjoint_mae", figure(v.parent_disjoint_mae)},
        {"parent_disjoint_spearman", figure(v.parent_disjoint_spearman)},
        {"parent_disjoint_pair_count", v.parent_disjoint_pairs},
        {"baseline_mae", figure(v.baseline_mae)},
        {"forward_r", figure(v.forward_r)},
        {"forward_spearman", figure(v.forward_spearman)},
        {"forward_mae", figure(v.forward_mae)},
        {"forward_baseline_mae", figure(v.forward_baseline_mae)},
        {"forward_pair_count", v.forward_pairs},
        {"cross_validated_points",
         {{"predicted", rounded_list(v.cross_validated.predicted)},
          {"observed", rounded_list(v.cross_validated.observed)}}},
    };
    // Without line-level validation these members are absent rather than null, which keeps "not
    // run" apart from "run, but undefined".
    if (line_level) {
        const line_level_figures& l = v.line_level;
        json& figures = entry["validation"];
        figures["line_r"] = figure(l.r);
        figures["line_r_low"] = figure(l.r_low);
        figures["line_r_high"] = figure(l.r_high);
        figures["line_mae"] = figure(l.mae);
        figures["line_baseline_mae"] = figure(l.baseline_mae);
        figures["line_count"] = l.lines;
        figures["line_folds"] = l.folds;
    }
    // Only when there are any, so a clean fit's metadata reads as it always has.
    if (!summary.problems.empty()) {
        json problems = json::array();
        for (const training_problem& p : summary.problems)
            problems.push_back({{"code", p.code}, {"message", p.message}});
        entry["training_problems"] = problems;
    }
    return entry;
}

// Genotype map in cM; the engine's running sums need markers sorted by chromosome and position.
result<std::vector<double>> marker_positions(const training_inputs& inputs) {
    const tools::genotype_matrix& matrix = inputs.genotypes;
    std::vector<double> cm = inputs.marker_cm;
    // Without a supplied map, positions are estimated from base pairs at one constant rate:
    // 2,500,000 bp becomes 2.5 × default_cm_per_mb. The division is done in double, so no fraction
    // of a megabase is lost.
    if (cm.empty()) {
        for (const std::uint32_t bp : matrix.positions) cm.push_back(bp / bp_per_mb * default_cm_per_mb);
    }
    if (cm.size() != matrix.marker_count())
        return error{"format", "the marker map does not have one position per genotype column"};
    for (std::size_t j = 1; j < cm.size(); ++j) {
        // Positions start again on a new chromosome, so they are compared only within one, where
        // equal positions are accepted. Chromosome 1 at 150 followed by chromosome 2 at 0.3
        // passes; chromosome 1 at 30 followed by chromosome 1 at 29.5 does not.
        const bool ordered = matrix.chromosomes[j - 1] < matrix.chromosomes[j] ||
                             (matrix.chromosomes[j - 1] == matrix.chromosomes[j] && cm[j - 1] <= cm[j]);
        if (!ordered || !std::isfinite(cm[j]))
            return error{"format", "genotype columns must be sorted by chromosome and map position"};
    }
    return cm;
}

// Parallel vectors: index i means the same line in parents, in years and in the vectors of
// records. collect_records fills them together in one pass, and a change that skips or reorders
// one must do so for all.
struct trait_data {
    trait_records records;
    std::vector<std::array<std::int32_t, 2>> parents;  // per record
    std::vector<std::optional<int>> years;             // per record: the line's first trial year
    const char* fixed_effects = "overall mean";        // what the groups are, for the bundle
};

// A contemporary group: a trial (year, name), or a whole year (year, "") for a line known only by the year
// of its first recorded plot.
using group_key = std::pair<std::int64_t, std::string>;

// A group_part whose group is still a key. Numbers can be given only once the groups of all lines
// are known, so the parts wait in this form.
struct keyed_part {
    group_key group;
    double share = 1.0;
    double value = 0.0;
};

// The groups a line's mean of a trait comes from, with their shares of its observations and their means.
std::vector<keyed_part> group_parts(std::size_t t, const trait_mean& mean, const training_inputs& inputs) {
    std::vector<keyed_part> parts;
    static const std::unordered_map<std::string, std::vector<tools::trial_tally>> none;
    // The trial tallies may cover fewer traits than the table; the static empty map gives the
    // reference something valid to bind to in that case.
    const auto& trials = t < inputs.trials.size() ? inputs.trials[t] : none;
    if (const auto it = trials.find(mean.line_id); it != trials.end()) {
        double total = 0.0;
        // A tally of zero records adds nothing to the total and makes no part, so the shares sum
        // to 1 and no mean is divided by zero. Trials with 6 and 2 records get shares 0.75 and
        // 0.25.
        for (const tools::trial_tally& tally : it->second) total += static_cast<double>(tally.records);
        for (const tools::trial_tally& tally : it->second)
            if (tally.records > 0)
                parts.push_back({{tally.year, tally.trial},
                                 static_cast<double>(tally.records) / total,
                                 tally.sum / static_cast<double>(tally.records)});
    }
    // Also reached by a line whose tallies are all empty. The year then takes the whole mean as
    // one part; a line without a year returns no parts and leaves the choice of group to
    // collect_records.
    if (parts.empty()) {
        if (const auto it = inputs.record_years.find(mean.line_id); it != inputs.record_years.end())
            parts.push_back({{it->second, {}}, 1.0, mean.value});
    }
    // In group order, so the sums do not depend on the order the trials were listed in.
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.group < b.group; });
    return parts;
}

// One trait's records in pedigree order whatever the input order, so the sums and the bundle bytes never
// depend on how the caller listed the means. Contemporary groups = trials, numbered in (year, name) order;
// a line's mean is split into its trials' means, each trial's environment taken out of its own observations
// (a line advanced after its first trial was selected on that trial alone). Lines without trials fall back
// to their first recorded year; lines with neither share one group after the last. Recorded, not planned:
// an import sees only the surviving trial books.
trait_data collect_records(std::size_t t, const training_inputs& inputs,
                           const single_step_relationships& relationships) {
    std::vector<std::pair<std::uint32_t, const trait_mean*>> ordered;
    for (const trait_mean& m : inputs.means) {
        // One NaN would spread through the sums of the whole fit, and a mean of zero observations
        // carries no weight, so neither becomes a record.
        if (m.trait != t || !std::isfinite(m.value) || m.count == 0) continue;
        const auto position = relationships.pedigree.position.find(m.line_id);
        // A line outside the pedigree has no position in the equations, so its mean is dropped
        // without a message. The stored pointers refer to inputs.means, which stays unchanged
        // during the call.
        if (position != relationships.pedigree.position.end()) ordered.emplace_back(position->second, &m);
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    trait_data out;
    std::map<group_key, std::uint32_t> group_of;
    std::vector<std::vector<keyed_part>> keyed;
    for (const auto& [position, mean] : ordered) {
        const trait_mean& m = *mean;
        out.records.individual.push_back(position);
        out.records.value.push_back(m.value);
        out.records.weight.push_back(m.count);
        out.parents.push_back(relationships.pedigree.parents[position]);
        const auto year = inputs.line_years.find(m.line_id);
        out.years.push_back(year == inputs.line_years.end() ? std::nullopt
                                                            : std::optional<int>(year->second));
        keyed.push_back(group_parts(t, m, inputs));
        // The zero is a placeholder; emplace leaves a key that is already present alone, and the
        // numbers are set after the loop.
        for (const keyed_part& part : keyed.back()) group_of.emplace(part.group, 0);
    }
    // With no group at all the parts stay empty, which trait_records defines as one common group,
    // and the label remains the overall mean.
    if (group_of.empty()) return out;
    // An empty name is what tells a year group from a trial. The label depends on which of the two
    // kinds occur among this trait's records.
    const auto by_year = [](const auto& group) { return group.first.second.empty(); };
    const bool trials = !std::all_of(group_of.begin(), group_of.end(), by_year);
    const bool years = std::any_of(group_of.begin(), group_of.end(), by_year);
    out.fixed_effects = !trials ? "contemporary groups (year of the first recorded plot)"
                        : years
                            ? "contemporary groups (trials, else the year of the first recorded plot)"
                            : "contemporary groups (trials: each line's mean split into its trials' means)";
    // The map iterates in key order, so (2019, ""), (2019, "A") and (2020, "A") become 0, 1 and 2.
    // next then stands at 3 and is not raised again, which is why the lines without any group all
    // end up sharing that one number below.
    std::uint32_t next = 0;
    for (auto& [key, group] : group_of) group = next++;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        auto& parts = out.records.parts.emplace_back();
        for (const keyed_part& part : keyed[i])
            parts.push_back({group_of.at(part.group), part.share, part.value});
        if (parts.empty()) parts.push_back({next, 1.0, out.records.value[i]});
    }
    return out;
}

// The held-out figures of one trait; `step` hears 0…3 as the three cross views finish, and 4 after the
// line folds.
validation_figures validate_trait(const single_step_relationships& relationships,
                                  const tools::genotype_matrix& genotypes, const trait_data& data,
                                  const std::vector<historical_cross>& crosses, const trait_fit& fit,
                                  std::uint64_t seed, const validation_options& options,
                                  const std::function<void(std::size_t)>& step) {
    step(0);
    held_out_predictions folds = cross_validate(relationships, data.records, crosses, fit.variances.lambda,
                                                fit.solution, options.folds, seed);
    step(1);
    // The cross-validation above uses the seed itself, while this view and the line folds mix in 2
    // and 3, so the three splits do not start from the same seed.
    const held_out_predictions disjoint =
        parent_disjoint(relationships, data.records, crosses, data.parents, fit.variances.lambda,
                        fit.solution, options.parent_groups, mix(seed, 2));
    step(2);
    // Unlike the other views, this one is not handed the λ of the full fit; it gets the genotypes
    // and the first trial years instead.
    held_out_predictions forward =
        forward_in_time(relationships, genotypes, data.records, data.parents, data.years, fit.solution);
    step(3);
    // folds and forward are moved from here and must not be read afterwards.
    validation_figures figures = summarise(std::move(folds), disjoint, std::move(forward));
    if (options.line_level) {
        const line_predictions lines = line_cross_validate(relationships, data.records, fit.variances.lambda,
                                                           fit.solution, options.folds, mix(seed, 3));
        figures.line_level = summarise_lines(lines, options.folds);
        // Added rather than assigned, so counts already in the figures are kept and train judges
        // convergence on the sum.
        figures.refits += lines.refits;
        figures.unconverged_refits += lines.unconverged_refits;
        step(4);
    }
    return figures;
}

// Every reference line and every pedigree row's line, once, in id order: positions, and so every sum, follow
// the ids rather than the order the caller listed them in.
std::vector<pedigree_entry> pedigree_entries(const training_inputs& inputs) {
    std::vector<pedigree_entry> entries;
    std::unordered_map<std::string, const pedigree_row*> row_of;
    // emplace keeps the first row seen for an id, so that row supplies the parents of a reference
    // line. The pointers refer to inputs.pedigree and are used only within this function.
    for (const pedigree_row& row : inputs.pedigree) row_of.emplace(row.line_id, &row);
    std::set<std::string> listed;
    for (const reference_line& line : inputs.lines) {
        const auto it = row_of.find(line.id);
        // A reference line without a pedigree row still gets an entry, with both parents unknown,
        // so that it has a position in the relationships.
        entries.push_back({line.id, it == row_of.end() ? std::nullopt : it->second->parent_1,
                           it == row_of.end() ? std::nullopt : it->second->parent_2});
        listed.insert(line.id);
    }
    for (const pedigree_row& row : inputs.pedigree)
        if (!listed.contains(row.line_id)) entries.push_back({row.line_id, row.parent_1, row.parent_2});
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return entries;
}

// Every reference line's value per trait of the table, in the bundle's line order; NaN for none.
engine::model::line_breeding_values line_values_of(
    const std::vector<reference_line>& lines, const ordered_pedigree& pedigree,
    const std::vector<std::vector<std::optional<double>>>& informed) {
    engine::model::line_breeding_values out;
    const std::size_t traits = informed.size();
    out.line_ids.reserve(lines.size());
    out.values.assign(lines.size() * traits, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.line_ids.push_back(lines[i].id);
        const auto position = pedigree.position.find(lines[i].id);
        if (position == pedigree.position.end()) continue;
        for (std::size_t t = 0; t < traits; ++t) {
            // The vector of a trait that was not modelled is empty, so this has to be tested
            // before indexing. A modelled trait can still hold no value for a line its records do
            // not reach.
            if (!informed[t].empty() && informed[t][position->second])
                out.values[i * traits + t] = *informed[t][position->second];
        }
    }
    return out;
}

// Each trait's reason, so a fit that failed is not mistaken for missing records.
std::string not_modelled_reasons(const trait_table& table) {
    // Lists the whole table without checking which traits have a model, so it suits only the case
    // train uses it for, where none has.
    std::string reasons;
    for (const trait_definition& definition : table)
        reasons += (reasons.empty() ? "" : "; ") + definition.code + ": " + definition.not_modelled_reason;
    return reasons;
}

// Everything but the trait models: the map, the lines, the packed genotypes, the pair registry and the
// metadata's programme-wide members.
void assemble_bundle(training_output& out, const training_inputs& inputs,
                     const single_step_relationships& relationships, std::vector<double> positions) {
    const tools::genotype_matrix& matrix = inputs.genotypes;
    const std::size_t markers = matrix.marker_count();
    engine::bundle::contents& bundle = out.bundle;
    out.marker_chromosomes = matrix.chromosomes;
    // The bundle's map is built from these two members of out, so both have to be filled before
    // it.
    out.marker_cm = std::move(positions);
    // The programme's kind of progeny: without a setting, recombinant inbred lines at F∞.
    bundle.map = {inputs.progeny, out.marker_chromosomes, out.marker_cm, inputs.selection_generation};
    for (const reference_line& line : inputs.lines) bundle.lines.push_back(line);
    // line_values_of later lays out its values in this order, so the sort has to come before that
    // call.
    std::sort(bundle.lines.begin(), bundle.lines.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
    bundle.genotypes.marker_count = markers;
    bundle.genotypes.line_ids = out.genotyped_ids;
    const std::size_t row_bytes = packed_row_bytes(markers);
    // Each genotyped line gets a slot of equal size, so row i begins at i × row_bytes.
    bundle.genotypes.rows.assign(out.genotyped_ids.size() * row_bytes, 0);
    for (std::size_t i = 0; i < out.genotyped_ids.size(); ++i) {
        // The matrix keeps its own line order, so the source row is looked up while the packed row
        // is simply i. This relies on genotype_rows following genotyped_ids, the order in which
        // each model stores its breeding values.
        const std::uint32_t row = relationships.genotype_rows[i];
        pack_dosages({matrix.dosages.data() + static_cast<std::size_t>(row) * markers, markers},
                     {bundle.genotypes.rows.data() + i * row_bytes, row_bytes});
    }
    bundle.historical_pairs = recorded_pairs(inputs.pedigree);

    json& meta = bundle.metadata;
    meta["bundle_version"] = engine::bundle_version;
    meta["artifact_version"] = engine::artifact_version;
    meta["input_markers"] = markers;
    // A named source takes precedence even for simulated data; the flag only chooses between the
    // two default names.
    meta["source_dataset"] = !inputs.source_dataset.empty() ? inputs.source_dataset
                             : inputs.simulated             ? simulated_source
                                                            : imported_source;
    meta["simulated"] = inputs.simulated;
    meta["review_status"] = review_status;
    if (inputs.simulated) meta["data_notice"] = data_notice;
    meta["historical_pair_registry"] = {{"pair_count", bundle.historical_pairs.size()}};
    meta["reference_line_count"] = bundle.lines.size();
    meta["ranking"] = {{"formula", ranking_formula}, {"default_weight", 1}, {"ties", "submission order"}};
}

}  // namespace

// Gathers the pairs in a set, so a cross behind many lines appears once and the result is sorted
// by id: rows from A × B, B × A and A × C give {A, B} and {A, C}.
std::vector<id_pair> recorded_pairs(const std::vector<pedigree_row>& pedigree) {
    std::set<id_pair> pairs;
    for (const pedigree_row& row : pedigree) {
        if (auto pair = parent_pair(row)) pairs.insert(std::move(*pair));
    }
    return {pairs.begin(), pairs.end()};
}

result<training_output> train(const training_inputs& inputs, const training_options& options,
                              const progress_callback& progress) {
    const tools::genotype_matrix& matrix = inputs.genotypes;
    const std::size_t markers = matrix.marker_count();
    // assemble_bundle steps through the dosages as one run of markers per line, so a matrix of
    // another size would make it read the wrong genotypes or past the end.
    if (matrix.dosages.size() != matrix.line_count() * markers)
        return error{"format", "genotype matrix size does not match its line and marker counts"};
    auto positions = marker_positions(inputs);
    if (!positions) return positions.failure();
    const trait_table& table = inputs.traits;
    // The callback is optional; going through this wrapper spares each call the test for an empty
    // one.
    auto report = [&](std::string_view code, std::string_view stage, std::size_t done, std::size_t total) {
        if (progress) progress({code, stage, done, total});
    };

    // Eligible parents: lines the reference records as genotyped whose rows the matrix holds.
    std::set<std::string> in_matrix(matrix.line_ids.begin(), matrix.line_ids.end());
    training_output out;
    // build_relationships needs a matrix row for each id it receives, so a line flagged as
    // genotyped but absent from the matrix is left out here.
    for (const reference_line& line : inputs.lines)
        if (line.genotyped && in_matrix.contains(line.id)) out.genotyped_ids.push_back(line.id);
    // From here on this order is the index of the breeding values, the packed genotypes and the
    // training_parent_ids in the metadata.
    std::sort(out.genotyped_ids.begin(), out.genotyped_ids.end());

    const std::vector<pedigree_entry> entries = pedigree_entries(inputs);

    // The relationships serve all traits, so their progress is reported under the code of the
    // first one; the table must hold at least one trait.
    report(table[0].code, "relationships", 0, 1);
    auto built = build_relationships(entries, matrix, out.genotyped_ids);
    if (!built) return built.failure();
    // A reference into built, which therefore has to stay alive and unmoved until the end of the
    // function.
    const single_step_relationships& relationships = built.value();
    report(table[0].code, "relationships", 1, 1);

    engine::bundle::contents& bundle = out.bundle;
    // A copy, because marking a trait as not modelled changes the table while the inputs are
    // const.
    bundle.traits = table;
    // Each trait has a slot whether or not it ends up with a model, so ti indexes traits, models,
    // summaries and informed alike.
    bundle.models.assign(table.size(), trait_model{});
    out.summaries.assign(table.size(), trait_summary{});
    json traits_json = json::object();
    std::size_t modelled = 0;
    // Per trait, per pedigree position: the breeding value where the records reach the line.
    std::vector<std::vector<std::optional<double>>> informed(table.size());
    for (std::size_t ti = 0; ti < table.size(); ++ti) {
        const trait_definition& definition = table[ti];
        const trait_data data = collect_records(ti, inputs, relationships);
        const trait_records& records = data.records;
        const auto& parents = data.parents;
        trait_summary& summary = out.summaries[ti];
        // Set before the early exits, so a skipped trait still shows how many records it had.
        summary.record_count = records.size();
        if (records.size() < options.minimum_records) {
            bundle.traits.mark_not_modelled(ti, "only " + std::to_string(records.size()) +
                                                    " lines with records; at least " +
                                                    std::to_string(options.minimum_records) + " are needed");
            continue;
        }

        report(definition.code, "variance", 0, 1);
        const trait_fit fit = fit_trait(relationships, matrix, records, std::nullopt, nullptr,
                                        /*with_markers=*/true, options.fit);
        // Variances and solution come out of the same fit_trait call, so this stage can only be
        // reported as already finished.
        report(definition.code, "solve", 1, 1);
        // Stored before the fatal test, so a rejected trait keeps its problems in the summary; for
        // one that passes, trait_json writes them to the metadata.
        summary.problems = fit_problems(fit, options.fit);
        if (const std::string reason = fatal_reason(summary.problems); !reason.empty()) {
            bundle.traits.mark_not_modelled(ti, "not fitted: " + reason);
            continue;
        }
        // Counts all genotyped lines, the same list that is written as training_parent_ids, and
        // not just those with records of this trait.
        summary.parent_count = out.genotyped_ids.size();
        summary.variances = fit.variances;
        // The additive variance among fully inbred lines is (1 + F)σu² with F = 1, twice that of
        // the base population. A genetic variance of 3 and a residual variance of 4 give 6 / (6 +
        // 4) = 0.6. The residual is that of a single observation, so this is not the heritability
        // of a line's mean over several.
        const double line_variance = 2.0 * fit.variances.genetic_variance;
        summary.heritability = line_variance / (line_variance + fit.variances.residual_variance);
        summary.iterations = fit.solution.iterations;
        summary.group_count = fit.solution.level.size();
        summary.fixed_effects = data.fixed_effects;
        summary.mean = fit.cross_mean;
        summary.sd = fit.cross_sd;
        summary.spread_scale = fit.spread_scale;
        summary.breeding_values = fit.breeding_values;
        summary.marker_effects = fit.marker_effects;

        // Needed even with validation switched off, because the number of crosses goes into the
        // metadata.
        const std::vector<historical_cross> crosses = historical_crosses(relationships, records, parents);
        summary.cross_count = crosses.size();
        if (options.validate) {
            // Must equal the last step validate_trait reports, 4 with the line folds and 3
            // without, or the progress would not end at its total.
            const std::size_t steps = options.validation.line_level ? 4 : 3;
            // Mixing in ti + 1 gives each trait its own seed, so a trait's splits depend on its
            // place in the table as well as on the configured seed.
            summary.validation =
                validate_trait(relationships, matrix, data, crosses, fit,
                               mix(options.validation.seed, ti + 1), options.validation,
                               [&](std::size_t done) { report(definition.code, "validation", done, steps); });
            // These problems are known only after the fatal test, so they are reported with the
            // trait but do not reject it. They have to be appended before trait_json reads the
            // summary.
            std::vector<training_problem> refits =
                validation_problems(summary.validation.unconverged_refits, summary.validation.refits);
            summary.problems.insert(summary.problems.end(), refits.begin(), refits.end());
        }
        ++modelled;

        trait_model& model = bundle.models[ti];
        model.has_model = true;
        model.mean = fit.cross_mean;
        model.sd = fit.cross_sd;
        model.spread_scale = fit.spread_scale;
        model.breeding_values = fit.breeding_values;  // genotyped_ids order: the genotype block's rows
        model.marker_effects = fit.marker_effects;
        // Assigned only for modelled traits; the entries left empty are how line_values_of
        // recognises the others.
        informed[ti] = informed_breeding_values(relationships, records, fit.solution);

        traits_json[definition.code] =
            trait_json(definition, summary, out.genotyped_ids, markers, relationships.genomic.weight, inputs,
                       options.validate && options.validation.line_level);
    }
    // The reasons are read from bundle.traits, the copy that carries the marks, and not from the
    // input table.
    if (modelled == 0)
        return error{"fit", "no trait could be modelled (" + not_modelled_reasons(bundle.traits) + ")"};

    // Takes over the marker positions, so positions must not be used after this call.
    assemble_bundle(out, inputs, relationships, std::move(positions).value());
    out.bundle.metadata["traits"] = std::move(traits_json);
    // Has to follow assemble_bundle, which fills and sorts bundle.lines; called earlier, it would
    // find no lines to give values to.
    out.bundle.line_values = line_values_of(out.bundle.lines, relationships.pedigree, informed);
    return out;
}

}  // namespace tandura::train
