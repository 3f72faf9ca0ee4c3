// tandura-validate: how well the shipped model tracks the simulated programme's truth, per trait.
//
//   - random pairs: Pearson r and Spearman of the engine's `predict` answers (the real engine process on the
//     shipped bundle) with the true cross mean (mid-point of the parents' true values) on random pairs of
//     genotyped lines;
//   - forward in time: the trainer's own forward fit (records of the last two cohorts removed, λ
//   re-estimated)
//     predicting the crosses those cohorts came from, against the truth and against the observed means;
//   - top 50: every pair of genotyped lines ranked as the engine ranks them (equal weights, GY up, DTF, NO
//   and
//     LB down, each trait standardised over the pool); the mean true index of the 50 best-ranked pairs as a
//     fraction of the best 50 by the true index itself;
//   - progeny spread: the engine's `progeny_sd` against the true SD of inbred progeny from the true QTL
//   model,
//     with the recombinant-inbred linkage kernel, when the engine answers with it;
//   - index usefulness and plans (plan_validation.hpp): the share of the best achievable true index
//     usefulness the top 50 reach by mean, by the old per-trait sum and by the index's usefulness, for three
//     objectives; and the true gain and coancestry of plans across the frontier.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "bundle/bundle.hpp"
#include "common/result.hpp"
#include "driver/engine_process.hpp"
#include "plan_validation.hpp"
#include "reference_reader.hpp"
#include "statistics.hpp"
#include "training.hpp"
#include "trait_fit.hpp"

namespace {

using namespace tandura;
using engine::model::all_traits;
using engine::model::index_of;
using engine::model::trait;
using engine::model::trait_count;
using json = nlohmann::json;
using values = std::array<double, trait_count>;

struct arguments {
    std::string reference_db;
    std::string genotypes;
    std::string years;
    std::string record_years;
    std::string trial_records;
    std::string truth;
    std::string true_model;
    std::string qtl_genotypes;
    std::string bundle;
    std::string engine;
    std::size_t pairs = 3000;
};

struct true_model {
    using effect = train::qtl_effect;
    std::array<std::vector<effect>, trait_count> effects;
    std::unordered_map<std::string, std::string> dosages;  // line → digits per locus
};

int fail(const std::string& message) {
    std::fprintf(stderr, "tandura-validate: %s\n", message.c_str());
    return 1;
}

std::map<std::string, values> read_truth(const std::string& path) {
    std::map<std::string, values> truth;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id;
        values v{};
        if (fields >> id >> v[0] >> v[1] >> v[2] >> v[3]) truth.emplace(id, v);
    }
    return truth;
}

true_model read_true_model(const std::string& model_path, const std::string& genotypes_path) {
    true_model model;
    std::ifstream in(model_path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("trait\t", 0) == 0) continue;
        std::istringstream fields(line);
        std::string code;
        std::size_t locus = 0;
        unsigned chromosome = 0;
        double cm = 0.0;
        double size = 0.0;
        if (!(fields >> code >> locus >> chromosome >> cm >> size)) continue;
        if (const auto t = engine::model::trait_from_code(code))
            model.effects[index_of(*t)].push_back({locus, static_cast<std::uint8_t>(chromosome), cm, size});
    }
    std::ifstream genotypes(genotypes_path);
    std::getline(genotypes, line);
    while (std::getline(genotypes, line)) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos) model.dosages.emplace(line.substr(0, tab), line.substr(tab + 1));
    }
    return model;
}

// Recombinant inbred lines by selfing: K = (1 − 2c)/(1 + 2c), c = (1 − e^(−2d))/2 (Haldane, d in Morgans).
double ril_kernel(double morgans) {
    const double c = 0.5 * (1.0 - std::exp(-2.0 * morgans));
    return (1.0 - 2.0 * c) / (1.0 + 2.0 * c);
}

// True SD of the inbred progeny of a × b: Σ_jk a_j a_k K(d_jk) over QTL pairs on one chromosome, with
// a_j = effect_j (x_aj − x_bj) / 2. A few hundred QTL: the double sum is cheap.
double true_progeny_sd(const std::vector<true_model::effect>& effects, const std::string& a,
                       const std::string& b) {
    std::vector<double> half(effects.size());
    for (std::size_t j = 0; j < effects.size(); ++j)
        half[j] = effects[j].size * ((a[effects[j].locus] - '0') - (b[effects[j].locus] - '0')) / 2.0;
    double variance = 0.0;
    for (std::size_t j = 0; j < effects.size(); ++j) {
        if (half[j] == 0.0) continue;
        for (std::size_t k = 0; k < effects.size(); ++k) {
            if (half[k] == 0.0 || effects[k].chromosome != effects[j].chromosome) continue;
            variance += half[j] * half[k] * ril_kernel(std::abs(effects[j].cm - effects[k].cm) / 100.0);
        }
    }
    return std::sqrt(std::max(variance, 0.0));
}

struct paired {
    std::vector<double> x;
    std::vector<double> y;
};

std::string correlation_cell(const paired& p) {
    char text[48];
    if (p.x.size() < 3) return "     —      —     0";
    std::snprintf(text, sizeof text, "%6.3f %6.3f %5zu", train::pearson(p.x, p.y), train::spearman(p.x, p.y),
                  p.x.size());
    return text;
}

// Signs of the ranking index: GY up, the others down.
constexpr std::array<double, trait_count> index_sign{1.0, -1.0, -1.0, -1.0};

// The lines the earlier ridge model accepted as parents for every trait: genotyped parents of a recorded
// cross of two genotyped lines with a descendant that has a mean for the trait. Indices into `pool`.
std::vector<std::size_t> ridge_pool(const train::training_inputs& inputs,
                                    const std::vector<std::string>& pool) {
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < pool.size(); ++i) index.emplace(pool[i], i);
    std::unordered_map<std::string, std::array<bool, trait_count>> recorded;
    for (const train::trait_mean& m : inputs.means)
        if (std::isfinite(m.value)) recorded[m.line_id][m.trait] = true;
    std::vector<std::array<bool, trait_count>> parent_of(pool.size(), std::array<bool, trait_count>{});
    for (const train::pedigree_row& row : inputs.pedigree) {
        if (!row.parent_1 || !row.parent_2 || *row.parent_1 == *row.parent_2) continue;
        const auto a = index.find(*row.parent_1);
        const auto b = index.find(*row.parent_2);
        const auto traits = recorded.find(row.line_id);
        if (a == index.end() || b == index.end() || traits == recorded.end()) continue;
        for (std::size_t t = 0; t < trait_count; ++t) {
            if (!traits->second[t]) continue;
            parent_of[a->second][t] = true;
            parent_of[b->second][t] = true;
        }
    }
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < pool.size(); ++i)
        if (std::all_of(parent_of[i].begin(), parent_of[i].end(), [](bool v) { return v; })) out.push_back(i);
    return out;
}

struct top_fraction {
    std::size_t lines = 0;
    std::size_t pairs = 0;
    double model = 0.0;  // mean true index of the 50 best pairs by the model's index
    double best = 0.0;   // mean true index of the 50 best pairs by the true index
};

// Every pair of `lines` scored as the engine ranks (equal weights, each trait standardised by the SD of its
// cross means over these lines), against the same index of the true values.
top_fraction top_index_fraction(const std::array<std::vector<double>, trait_count>& predicted,
                                const std::array<std::vector<double>, trait_count>& truth,
                                const std::vector<std::size_t>& lines) {
    std::array<std::pair<double, double>, trait_count> predicted_stats;
    std::array<std::pair<double, double>, trait_count> true_stats;
    for (std::size_t t = 0; t < trait_count; ++t) {
        std::vector<double> p;
        std::vector<double> v;
        for (const std::size_t i : lines) {
            p.push_back(predicted[t][i]);
            v.push_back(truth[t][i]);
        }
        predicted_stats[t] = train::pair_mean_spread(p);
        true_stats[t] = train::pair_mean_spread(v);
    }
    std::vector<std::pair<double, double>> scored;  // (model score, true index)
    scored.reserve(lines.size() * (lines.size() - 1) / 2);
    for (std::size_t a = 0; a < lines.size(); ++a) {
        for (std::size_t b = a + 1; b < lines.size(); ++b) {
            double score = 0.0;
            double index = 0.0;
            for (std::size_t t = 0; t < trait_count; ++t) {
                const double p = (predicted[t][lines[a]] + predicted[t][lines[b]]) / 2.0;
                const double v = (truth[t][lines[a]] + truth[t][lines[b]]) / 2.0;
                score += index_sign[t] * (p - predicted_stats[t].first) / predicted_stats[t].second;
                index += index_sign[t] * (v - true_stats[t].first) / true_stats[t].second;
            }
            scored.emplace_back(score / trait_count, index / trait_count);
        }
    }
    constexpr std::size_t top = 50;
    top_fraction out{lines.size(), scored.size()};
    if (scored.size() < top) return out;
    auto best_by = [&](auto key) {
        std::partial_sort(scored.begin(), scored.begin() + top, scored.end(),
                          [&](const auto& x, const auto& y) { return key(x) > key(y); });
        double sum = 0.0;
        for (std::size_t k = 0; k < top; ++k) sum += scored[k].second;
        return sum / top;
    };
    out.model = best_by([](const auto& s) { return s.first; });
    out.best = best_by([](const auto& s) { return s.second; });
    return out;
}

result<arguments> parse_arguments(int argc, char** argv) {
    arguments args;
    std::string pairs;
    const std::map<std::string, std::string*> flags{{"--reference-db", &args.reference_db},
                                                    {"--genotypes", &args.genotypes},
                                                    {"--years", &args.years},
                                                    {"--record-years", &args.record_years},
                                                    {"--trial-records", &args.trial_records},
                                                    {"--truth", &args.truth},
                                                    {"--true-model", &args.true_model},
                                                    {"--qtl-genotypes", &args.qtl_genotypes},
                                                    {"--bundle", &args.bundle},
                                                    {"--engine", &args.engine},
                                                    {"--pairs", &pairs}};
    for (int i = 1; i + 1 < argc; i += 2) {
        const auto flag = flags.find(argv[i]);
        if (flag == flags.end()) return error{"usage", std::string("unknown option ") + argv[i]};
        *flag->second = argv[i + 1];
    }
    if (!pairs.empty()) args.pairs = std::stoul(pairs);
    for (const auto& [flag, value] : flags) {
        if (value->empty() && flag != "--pairs") {
            return error{"usage",
                         "usage: tandura-validate --reference-db F --genotypes F --years F --record-years F "
                         "--trial-records F --truth F "
                         "--true-model F --qtl-genotypes F --bundle DIR --engine EXE [--pairs N]"};
        }
    }
    return args;
}

// `predict` on random pairs of the pool through the engine process: its cross means and progeny SDs
// against the truth.
status ask_engine(const arguments& args, const std::vector<std::string>& pool,
                  const std::map<std::string, values>& truth, const true_model& qtl,
                  std::array<paired, trait_count>& random_pairs, std::array<paired, trait_count>& spread) {
    std::mt19937_64 random(0x5EED);
    engine::driver::engine_process engine(args.engine, args.bundle);
    std::size_t asked = 0;
    while (asked < args.pairs) {
        const std::string& a = pool[random() % pool.size()];
        const std::string& b = pool[random() % pool.size()];
        if (a == b) continue;
        ++asked;
        const json request{{"protocol_version", "1.0.0"},
                           {"request_id", "v-" + std::to_string(asked)},
                           {"operation", "predict"},
                           {"parent_a", a},
                           {"parent_b", b}};
        engine.send(request.dump() + "\n");
        const auto line = engine.read_line();
        if (!line) return error{"engine", "the engine did not answer"};
        const json response = json::parse(*line);
        if (!response.at("ok").get<bool>()) {
            std::string refused = "engine refused ";
            refused.append(a).append(" x ").append(b).append(": ").append(*line);
            return error{"engine", refused};
        }
        for (const auto& [code, entry] : response.at("result").at("predictions").items()) {
            const std::size_t t = index_of(*engine::model::trait_from_code(code));
            random_pairs[t].x.push_back(entry.at("value").get<double>());
            random_pairs[t].y.push_back((truth.at(a)[t] + truth.at(b)[t]) / 2.0);
            if (entry.contains("progeny_sd")) {
                spread[t].x.push_back(entry.at("progeny_sd").get<double>());
                spread[t].y.push_back(true_progeny_sd(qtl.effects[t], qtl.dosages.at(a), qtl.dosages.at(b)));
            }
        }
    }
    return success();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const auto parsed = parse_arguments(argc, argv);
        if (!parsed) return fail(parsed.failure().message);
        const arguments& args = parsed.value();
        auto read = train::read_reference(args.reference_db);
        if (!read) return fail(read.failure().message);
        train::training_inputs inputs = std::move(read).value();
        auto matrix = tools::read_genotype_file(args.genotypes);
        if (!matrix) return fail(matrix.failure().message);
        inputs.genotypes = std::move(matrix).value();
        for (const auto& [path, target] : {std::pair{&args.years, &inputs.line_years},
                                           std::pair{&args.record_years, &inputs.record_years}}) {
            auto years = train::read_line_years(*path);
            if (!years) return fail(years.failure().message);
            *target = std::move(years).value();
        }
        auto trials = train::read_trial_records(args.trial_records);
        if (!trials) return fail(trials.failure().message);
        inputs.trials = std::move(trials).value();
        const std::map<std::string, values> truth = read_truth(args.truth);
        const true_model qtl = read_true_model(args.true_model, args.qtl_genotypes);
        if (truth.empty() || qtl.dosages.empty()) return fail("no truth rows");

        auto shipped = engine::bundle::load_bundle(args.bundle);
        if (!shipped) return fail(shipped.failure().message);
        const engine::model::prediction_model& model = shipped.value().model;
        const json meta = json::parse(shipped.value().metadata_text);
        const std::vector<std::string> pool = meta["traits"]["GY"]["training_parent_ids"];

        // Random pairs of genotyped lines, through the real engine.
        std::array<paired, trait_count> random_pairs;
        std::array<paired, trait_count> spread;
        if (const status asked = ask_engine(args, pool, truth, qtl, random_pairs, spread); !asked)
            return fail(asked.failure().message);

        // Forward in time: the trainer's own held-out fit, compared with the truth as well.
        std::printf("training in-process for the forward-in-time figures...\n");
        train::training_options options;
        auto trained = train::train(inputs, options);
        if (!trained) return fail(trained.failure().message);
        const std::vector<std::string>& ids = trained.value().genotyped_ids;
        std::array<paired, trait_count> forward_truth;
        std::array<paired, trait_count> forward_observed;
        for (trait t : all_traits) {
            const auto& forward = trained.value().summaries[index_of(t)].validation.forward;
            for (std::size_t k = 0; k < forward.predicted.size(); ++k) {
                const auto& [a, b] = forward.pairs[k];
                forward_truth[index_of(t)].x.push_back(forward.predicted[k]);
                forward_truth[index_of(t)].y.push_back(
                    (truth.at(ids[a])[index_of(t)] + truth.at(ids[b])[index_of(t)]) / 2.0);
                forward_observed[index_of(t)].x.push_back(forward.predicted[k]);
                forward_observed[index_of(t)].y.push_back(forward.observed[k]);
            }
        }

        // Top 50 by the model's standardised index, against the best 50 by the true index: on every genotyped
        // line, and on the lines the earlier ridge model accepted for all four traits (for comparison with
        // it).
        std::array<std::vector<double>, trait_count> predicted_line;
        std::array<std::vector<double>, trait_count> true_line;
        for (trait t : all_traits) {
            for (const std::string& id : pool) {
                const std::uint32_t line = model.find(id);
                predicted_line[index_of(t)].push_back(model.predict(t, line, line));
                true_line[index_of(t)].push_back(truth.at(id)[index_of(t)]);
            }
        }
        std::vector<std::size_t> everyone(pool.size());
        std::iota(everyone.begin(), everyone.end(), std::size_t{0});
        const top_fraction whole = top_index_fraction(predicted_line, true_line, everyone);
        const top_fraction earlier = top_index_fraction(predicted_line, true_line, ridge_pool(inputs, pool));

        std::printf(
            "\nSimulated programme; truth from truth.tsv and the true QTL model. Pool: %zu genotyped "
            "lines.\n",
            pool.size());
        std::printf("Columns: Pearson r, Spearman rho, pairs.\n\n");
        std::printf("%-5s | %-20s | %-20s | %-20s | %-20s\n", "trait", "random pairs (truth)",
                    "forward (truth)", "forward (observed)", "progeny SD (truth)");
        for (trait t : all_traits) {
            const std::size_t ti = index_of(t);
            std::printf(
                "%-5s | %-20s | %-20s | %-20s | %-20s\n", std::string(engine::model::info(t).code).c_str(),
                correlation_cell(random_pairs[ti]).c_str(), correlation_cell(forward_truth[ti]).c_str(),
                correlation_cell(forward_observed[ti]).c_str(), correlation_cell(spread[ti]).c_str());
        }
        for (const auto& [name, figures] :
             {std::pair{"all genotyped lines", whole},
              std::pair{"lines eligible for all four traits before", earlier}}) {
            std::printf(
                "\nTop 50 of %zu pairs (%zu lines: %s): mean true index %.3f; best achievable %.3f "
                "(%.1f%%)",
                figures.pairs, figures.lines, name, figures.model, figures.best,
                100.0 * figures.model / figures.best);
        }
        std::printf("\n");

        train::truth_of_pool pool_truth;
        pool_truth.effects = qtl.effects;
        for (const std::string& id : pool) {
            pool_truth.ids.push_back(id);
            pool_truth.values.push_back(truth.at(id));
            pool_truth.qtl_dosages.push_back(qtl.dosages.at(id));
        }
        train::report_index_usefulness(model, pool_truth);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}
