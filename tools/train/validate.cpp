// tandura-validate: how well the engine's predictions track the simulator's true cross means.
//
// Per trait, Pearson and Spearman correlation between `predict` answers of the real engine process and the
// true cross mean (mid-point of the parents' true values from truth.tsv) on
//   - held-out historical crosses: a fifth of the recorded crosses of genotyped parents is removed, a bundle
//   is
//     trained on the rest, and the engine serving it predicts the removed crosses;
//   - new pairs: unrecorded pairs of parents eligible for every trait, predicted by the shipped bundle;
// next to the cross-validation figures stored in the shipped bundle and next to an oracle: the same ridge
// model trained on the same crosses with the true cross means as targets (what the markers could give without
// noise, selection or small families).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "bundle/bundle.hpp"
#include "common/command_line.hpp"
#include "driver/engine_process.hpp"
#include "kernel_ridge.hpp"
#include "reference_reader.hpp"
#include "statistics.hpp"
#include "training.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tandura;
using engine::model::all_traits;
using engine::model::index_of;
using engine::model::trait;
using engine::model::trait_count;
using json = nlohmann::json;
using id_pair = std::pair<std::string, std::string>;
using values = std::array<double, trait_count>;

struct arguments {
    std::string reference_db;
    std::string genotypes;
    std::string truth;
    std::string bundle;
    std::string engine;
    std::size_t new_pairs = 2000;
};

struct sample {
    std::array<std::vector<double>, trait_count> predicted;
    std::array<std::vector<double>, trait_count> truth;
};

int fail(const std::string& message) {
    std::fprintf(stderr, "tandura-validate: %s\n", message.c_str());
    return 1;
}

std::map<std::string, values> read_truth(const std::string& path) {
    std::map<std::string, values> truth;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // header: line_id GY DTF NO LB
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id;
        values v{};
        if (fields >> id >> v[0] >> v[1] >> v[2] >> v[3]) truth.emplace(id, v);
    }
    return truth;
}

std::optional<id_pair> parents_of(const train::pedigree_row& row) {
    if (!row.parent_1 || !row.parent_2 || row.parent_1->empty() || row.parent_2->empty() ||
        *row.parent_1 == *row.parent_2) {
        return std::nullopt;
    }
    return std::minmax(*row.parent_1, *row.parent_2);
}

// The same crosses and descendants, with every descendant's trait means replaced by its parents' true
// mid-point.
train::training_inputs with_true_targets(const train::training_inputs& inputs,
                                         const std::map<std::string, values>& truth) {
    train::training_inputs oracle = inputs;
    std::unordered_map<std::string, id_pair> parents;
    for (const auto& row : inputs.pedigree) {
        if (auto p = parents_of(row)) parents[row.line_id] = *p;
    }
    for (auto& mean : oracle.means) {
        const auto p = parents.find(mean.line_id);
        if (p == parents.end()) continue;
        const auto a = truth.find(p->second.first);
        const auto b = truth.find(p->second.second);
        if (a != truth.end() && b != truth.end())
            mean.value = (a->second[index_of(mean.trait)] + b->second[index_of(mean.trait)]) / 2.0;
    }
    return oracle;
}

result<engine::model::prediction_model> in_process_model(const engine::bundle::contents& bundle) {
    engine::model::model_inputs inputs{
        bundle.lines, bundle.genotypes, bundle.models, {}, bundle.historical_pairs};
    for (trait t : all_traits) {
        inputs.training_parents[index_of(t)] =
            bundle.metadata["traits"][std::string(engine::model::info(t).code)]["training_parent_ids"]
                .get<std::vector<std::string>>();
    }
    return engine::model::prediction_model::build(std::move(inputs));
}

// Asks the engine for each pair's prediction of the traits both parents are eligible for, and records it with
// the true cross mean. The oracle model, when given, predicts the same pairs and traits in-process.
void predict_pairs(engine::driver::engine_process& engine, const engine::model::prediction_model& eligibility,
                   const std::vector<id_pair>& pairs, const std::map<std::string, values>& truth,
                   sample& engine_sample, const engine::model::prediction_model* oracle,
                   sample* oracle_sample) {
    std::size_t n = 0;
    for (const auto& [a, b] : pairs) {
        const auto ta = truth.find(a);
        const auto tb = truth.find(b);
        const std::uint32_t ia = eligibility.find(a);
        const std::uint32_t ib = eligibility.find(b);
        if (ta == truth.end() || tb == truth.end() || ia == engine::model::no_line ||
            ib == engine::model::no_line)
            continue;
        json traits = json::array();
        for (trait t : all_traits) {
            const auto bit = engine::model::prediction_model::bit(t);
            if ((eligibility.eligible_traits(ia) & eligibility.eligible_traits(ib) & bit) != 0)
                traits.push_back(engine::model::info(t).code);
        }
        if (traits.empty()) continue;
        json request{{"protocol_version", "1.0.0"},
                     {"request_id", "v-" + std::to_string(++n)},
                     {"operation", "predict"},
                     {"parent_a", a},
                     {"parent_b", b},
                     {"traits", traits}};
        engine.send(request.dump() + "\n");
        const auto line = engine.read_line();
        if (!line) throw std::runtime_error("the engine did not answer");
        const json response = json::parse(*line);
        if (!response.at("ok").get<bool>())
            throw std::runtime_error("engine refused " + a + " x " + b + ": " + line->substr(0, 300));
        for (const auto& [code, entry] : response.at("result").at("predictions").items()) {
            const trait t = *engine::model::trait_from_code(code);
            const double true_mid = (ta->second[index_of(t)] + tb->second[index_of(t)]) / 2.0;
            engine_sample.predicted[index_of(t)].push_back(entry.at("value").get<double>());
            engine_sample.truth[index_of(t)].push_back(true_mid);
            if (oracle != nullptr) {
                oracle_sample->predicted[index_of(t)].push_back(
                    oracle->predict(t, oracle->find(a), oracle->find(b)));
                oracle_sample->truth[index_of(t)].push_back(true_mid);
            }
        }
    }
}

std::string cell(const sample& s, trait t) {
    const auto& p = s.predicted[index_of(t)];
    const auto& y = s.truth[index_of(t)];
    char text[64];
    std::snprintf(text, sizeof text, "%5.3f %5.3f %5zu", engine::model::pearson(p, y),
                  engine::model::spearman(p, y), p.size());
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    arguments args;
    cli::parser parser("tandura-validate",
                       "--reference-db F --genotypes F --truth F --bundle DIR --engine EXE [--new-pairs N]",
                       "Compares the engine's predictions with the simulator's true cross means.");
    parser.text("reference-db", "F", "the simulated reference database", args.reference_db)
        .text("genotypes", "F", "genotypes.bin", args.genotypes)
        .text("truth", "F", "truth.tsv written by tandura-simulate", args.truth)
        .text("bundle", "DIR", "the shipped model bundle", args.bundle)
        .text("engine", "EXE", "the engine executable", args.engine)
        .option("new-pairs", "N", "unrecorded pairs to predict (default 2000)",
                [&args](const std::string& value) -> status {
                    auto number = cli::parse_unsigned("--new-pairs", value, 0, 100'000'000);
                    if (!number) return number.failure();
                    args.new_pairs = static_cast<std::size_t>(number.value());
                    return success();
                });
    auto asked = parser.parse(argc, argv);
    if (!asked) return fail(asked.failure().message);
    if (parser.answer(asked.value(), parser.program())) return 0;
    if (args.reference_db.empty() || args.genotypes.empty() || args.truth.empty() || args.bundle.empty() ||
        args.engine.empty()) {
        return fail(parser.usage_line());
    }

    try {
        auto read = train::read_reference(args.reference_db);
        if (!read) return fail(read.failure().message);
        train::training_inputs inputs = std::move(read).value();
        auto matrix = tools::read_genotype_file(args.genotypes);
        if (!matrix) return fail(matrix.failure().message);
        inputs.genotypes = std::move(matrix).value();
        const std::map<std::string, values> truth = read_truth(args.truth);
        if (truth.empty()) return fail("no rows in " + args.truth);

        // Hold out a fifth of the recorded crosses whose parents are both genotyped.
        std::set<std::string> genotyped(inputs.genotypes.line_ids.begin(), inputs.genotypes.line_ids.end());
        std::set<id_pair> crosses;
        for (const auto& row : inputs.pedigree) {
            if (auto p = parents_of(row); p && genotyped.count(p->first) && genotyped.count(p->second))
                crosses.insert(*p);
        }
        const std::vector<id_pair> cross_list(crosses.begin(), crosses.end());
        const std::vector<std::size_t> fold = engine::model::fold_labels(cross_list.size(), 5, 0x5EED);
        std::set<id_pair> held_out;
        for (std::size_t i = 0; i < cross_list.size(); ++i) {
            if (fold[i] == 0) held_out.insert(cross_list[i]);
        }
        train::training_inputs reduced = inputs;
        std::erase_if(reduced.pedigree, [&](const auto& row) {
            const auto p = parents_of(row);
            return p && held_out.count(*p) != 0;
        });

        train::training_options quick;
        quick.validate = false;
        std::printf("training a bundle without %zu held-out crosses, and two oracle models...\n",
                    held_out.size());
        auto held_bundle = train::train(reduced, quick);
        if (!held_bundle) return fail(held_bundle.failure().message);
        auto held_oracle = train::train(with_true_targets(reduced, truth), quick);
        auto full_oracle = train::train(with_true_targets(inputs, truth), quick);
        if (!held_oracle || !full_oracle) return fail("oracle training failed");

        char pattern[] = "/tmp/tandura-validate-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return fail("cannot make a temporary directory");
        const fs::path held_dir = fs::path(pattern) / "final-v1";
        if (auto written = engine::bundle::write_bundle(held_dir, held_bundle.value().bundle); !written) {
            return fail(written.failure().message);
        }
        auto held_model = in_process_model(held_bundle.value().bundle);
        auto held_oracle_model = in_process_model(held_oracle.value().bundle);
        auto full_oracle_model = in_process_model(full_oracle.value().bundle);
        auto shipped = engine::bundle::load_bundle(args.bundle);
        if (!held_model || !held_oracle_model || !full_oracle_model || !shipped)
            return fail("a model did not load");
        const json shipped_meta = json::parse(shipped.value().metadata_text);

        sample held_engine;
        sample held_oracle_sample;
        {
            engine::driver::engine_process engine(args.engine, held_dir.string());
            const std::vector<id_pair> pairs(held_out.begin(), held_out.end());
            predict_pairs(engine, held_model.value(), pairs, truth, held_engine, &held_oracle_model.value(),
                          &held_oracle_sample);
        }

        // New pairs: unrecorded pairs of lines eligible for every trait in the shipped bundle.
        const engine::model::prediction_model& model = shipped.value().model;
        std::vector<std::string> pool;
        for (const auto& id : shipped_meta["traits"]["GY"]["training_parent_ids"]) {
            const std::uint32_t line = model.find(id.get<std::string>());
            if (model.eligible_traits(line) == 0x0F) pool.push_back(id.get<std::string>());
        }
        std::vector<id_pair> new_pairs;
        std::uint64_t state = 0xC0FFEE;
        for (std::size_t attempt = 0;
             new_pairs.size() < args.new_pairs && attempt < args.new_pairs * 20 && pool.size() > 1;
             ++attempt) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const std::size_t a = (state >> 33U) % pool.size();
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const std::size_t b = (state >> 33U) % pool.size();
            if (a == b || model.is_historical(model.find(pool[a]), model.find(pool[b]))) continue;
            new_pairs.emplace_back(pool[a], pool[b]);
        }
        sample new_engine;
        sample new_oracle;
        {
            engine::driver::engine_process engine(args.engine, args.bundle);
            predict_pairs(engine, model, new_pairs, truth, new_engine, &full_oracle_model.value(),
                          &new_oracle);
        }
        std::error_code ec;
        fs::remove_all(pattern, ec);

        std::printf(
            "\nCorrelation with the true cross mean (mid-parent true value): Pearson r, Spearman rho, "
            "pairs\n");
        std::printf(
            "Data are simulated (truth.tsv); pool for new pairs: %zu lines eligible for every trait.\n\n",
            pool.size());
        std::printf("%-5s | %-21s | %-17s | %-17s | %-17s | %-17s\n", "trait", "stored CV rho (ncv/pd)",
                    "held-out engine", "held-out oracle", "new pairs engine", "new pairs oracle");
        for (trait t : all_traits) {
            const json& v = shipped_meta["traits"][std::string(engine::model::info(t).code)]["validation"];
            char stored[64];
            std::snprintf(stored, sizeof stored, "%6.3f / %6.3f", v.value("nested_cv_spearman", std::nan("")),
                          v.value("parent_disjoint_spearman", std::nan("")));
            std::printf("%-5s | %-21s | %s | %s | %s | %s\n",
                        std::string(engine::model::info(t).code).c_str(), stored,
                        cell(held_engine, t).c_str(), cell(held_oracle_sample, t).c_str(),
                        cell(new_engine, t).c_str(), cell(new_oracle, t).c_str());
        }
        std::printf("\n(stored CV figures correlate with observed descendant means, not with the truth)\n");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}
